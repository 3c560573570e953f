// The story player's pieces read from layouts that lack their members or give them as nodes of
// another kind: every operation still runs, doing what it can, and the reader's registry makes
// each class from its name.
#include <string>

#include "StoryScreenTestSupport.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "story/Character.h"
#include "story/ChoiceItem.h"
#include "story/GameText.h"
#include "story/QuestionUI.h"

namespace kestro_test {
namespace {

class StoryLayoutMembersTest : public StoryScreenTest {
protected:
    // Registers the JSON as a layout under the given name, builds it as a T and puts it on the
    // stage. Null means that no T could be made; nothing is added then, and the calling test has
    // to check before using the node.
    template <class T>
    T* fromSource(const std::string& name, const std::string& json) {
        addLayout(name, json);
        T* node = build<T>(name.c_str());
        if (node != nullptr) {
            addToStage(node);
        }
        return node;
    }
    // A layout of `rootClass` whose members named in `members` are all plain nodes.
    static std::string plainMembers(const std::string& rootClass,
                                    std::initializer_list<const char*> members) {
        // Gives each name a CCNode child bound to the root. The member is therefore found by name
        // but is not the label, sprite or button the class expects, which is a different case from
        // a member that is absent.
        std::string children;
        for (const char* member : members) {
            children += std::string(children.empty() ? "" : ",") +
                        R"({"class": "CCNode", "member": {"target": "root", "name": ")" + member + "\"}}";
        }
        return R"({"root": {"class": ")" + rootClass + R"(", "children": [)" + children + "]}}";
    }
};

// Looks each loader up by name first, then builds a layout that has nothing but a root of that
// class. The second half shows that the loader makes the right type and that no member is needed
// for it.
TEST_F(StoryLayoutMembersTest, RegistryMakesEachClassFromItsName) {
    engine::NodeLoaderLibrary* library = engine::NodeLoaderLibrary::getInstance();
    for (const char* name : {"GameText", "Character", "ChoiceItem", "QuestionUI"}) {
        EXPECT_NE(library->getNodeLoader(name), nullptr) << name;
    }
    EXPECT_NE(fromSource<GameText>("a.ccbi", R"({"root": {"class": "GameText"}})"), nullptr);
    EXPECT_NE(fromSource<Character>("b.ccbi", R"({"root": {"class": "Character"}})"), nullptr);
    EXPECT_NE(fromSource<ChoiceItem>("c.ccbi", R"({"root": {"class": "ChoiceItem"}})"), nullptr);
    EXPECT_NE(fromSource<QuestionUI>("d.ccbi", R"({"root": {"class": "QuestionUI"}})"), nullptr);
}

// Runs the same operations twice, first with no members and then with plain nodes in their place.
// Many calls have no expectation of their own: getting past them is the check.
TEST_F(StoryLayoutMembersTest, MissingOrMistypedMembersLeaveTheOperationsHarmless) {
    // The two answers differ in kind by their last two values: 0 and an empty string for the free
    // one, 30 and an id for the premium one.
    const GameManager::QuestionData free{"はい", 4, 3, 0, ""};
    const GameManager::QuestionData premium{"いいえ", 6, 5, 30, "choice-x"};
    for (const bool mistyped : {false, true}) {
        SCOPED_TRACE(mistyped ? "members of another kind" : "no members");
        // Keeps the layout names of the two passes apart, as in text_empty.ccbi and
        // text_mistyped.ccbi, so the second pass does not ask for a name already used.
        const std::string suffix = mistyped ? "_mistyped.ccbi" : "_empty.ccbi";

        auto* text = fromSource<GameText>("text" + suffix,
                                          mistyped ? plainMembers("GameText", {"text", "speaker_name"})
                                                   : std::string(R"({"root": {"class": "GameText"}})"));
        ASSERT_NE(text, nullptr);
        // Null in both passes: a plain node under the right name is not taken for a label.
        EXPECT_EQ(text->getTextLabel(), nullptr);
        text->updateTextSize(1);
        text->updateTextOpacity(0.5f);
        text->setSpeakerName("湊");
        text->setSpeakerVisible(false);
        text->setText("ことば");
        // Without a label there is no text left to reveal, so next reports false rather than
        // promising more.
        EXPECT_FALSE(text->next("ことば"));
        text->initText();

        auto* character = fromSource<Character>(
            "character" + suffix, mistyped ? plainMembers("Character", {"character"})
                                           : std::string(R"({"root": {"class": "Character"}})"));
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->getCharacterSprite(), nullptr);
        // The animation has no sprite to move, yet its state must still reach finished, or
        // whatever waits for that state would never go on. The twenty frames give its 0.2 seconds
        // time to pass.
        character->runAnimation(Character::kBurstOutAnimation, 0.2f);
        step(20);
        EXPECT_EQ(character->getAnimationState(), Character::kAnimationFinished);

        auto* question = fromSource<QuestionUI>(
            "question" + suffix, mistyped ? plainMembers("QuestionUI", {"choice1", "choice2", "ruby_num"})
                                          : std::string(R"({"root": {"class": "QuestionUI"}})"));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->getChoiceItem(1), nullptr);
        // Both answers are handed over although there are no items to hold them. Nothing is chosen
        // by that, and the ruby counter stays hidden even with a premium answer among them.
        question->setChoice({free, premium});
        step(20);
        EXPECT_FALSE(question->isChoiced());
        EXPECT_FALSE(question->isRubyCounterVisible());

        auto* item = fromSource<ChoiceItem>(
            "item" + suffix, mistyped
                                 ? plainMembers("ChoiceItem", {"normal_text", "premium_text", "ruby_num"})
                                 : std::string(R"({"root": {"class": "ChoiceItem"}})"));
        ASSERT_NE(item, nullptr);
        item->setData(premium);
        // Being premium comes from the data, while showing it needs the members, so the two
        // answers differ here.
        EXPECT_TRUE(item->isPremium());
        EXPECT_FALSE(item->isPremiumShown());
        // Without a "pressed" timeline the answer is still taken.
        bool taken = false;
        // The callback has to run within this call, since no frame is stepped before the flag is
        // checked.
        item->runAnimation([&taken] { taken = true; });
        EXPECT_TRUE(taken);
    }
}

}  // namespace
}  // namespace kestro_test
