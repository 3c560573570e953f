#include "menu/NameSetting.h"

#include <cstring>

#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/math/Rect.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/text/Label.h"
#include "menu/MenuSupport_internal.h"
#include "net/ApiManager.h"
#include "story/GameManager.h"

namespace {

// The centre of the field picture (x, y, width, height from its top-left corner): the rounded
// corners and the rim stay their size however wide the field is.
const engine::Rect kFieldInsets(24, 24, 72, 32);

UserStatusData* currentStatus() {
    UserDataManager* users = UserDataManager::getInstance();
    return users ? users->getUserStatusData() : nullptr;
}

bool startsWith(const std::string& text, size_t at, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return at <= text.size() && text.size() - at >= length && text.compare(at, length, prefix) == 0;
}

// The length of the space (ASCII, no-break or ideographic) at `at` of `text`, or 0.
size_t spaceAt(const std::string& text, size_t at) {
    if (at < text.size() && text[at] == ' ') {
        return 1;
    }
    if (startsWith(text, at, "\xC2\xA0")) {
        return 2;
    }
    if (startsWith(text, at, "\xE3\x80\x80")) {
        return 3;
    }
    return 0;
}

// A name as it is kept: without control characters (the server refuses them and a name plate
// cannot show them) and without the spaces around it, which would stand out in the story's
// sentences. Control bytes never occur inside a UTF-8 sequence, so dropping them byte by byte
// keeps every other character whole.
std::string tidyName(const std::string& name) {
    std::string kept;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            kept += c;
        }
    }
    size_t begin = 0;
    for (size_t length = spaceAt(kept, begin); length > 0; length = spaceAt(kept, begin)) {
        begin += length;
    }
    size_t end = kept.size();
    bool trimmed = true;
    while (trimmed && end > begin) {
        trimmed = false;
        for (size_t length : {size_t{1}, size_t{2}, size_t{3}}) {
            if (end - begin >= length && spaceAt(kept, end - length) == length) {
                end -= length;
                trimmed = true;
                break;
            }
        }
    }
    return kept.substr(begin, end - begin);
}

}  // namespace

NameSetting* NameSetting::create() {
    return kestro::createLayoutNode<NameSetting>();
}

NameSetting::NameSetting() {
    _clear();
}

NameSetting::~NameSetting() {
    _destroy();
}

void NameSetting::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

void NameSetting::_destroy() {
    // A field kept alive elsewhere must not report to a screen that is gone.
    for (engine::EditBox* field : {m_firstNameField.get(), m_lastNameField.get()}) {
        if (field != nullptr) {
            field->setDelegate(nullptr);
        }
    }
    m_firstNameField = nullptr;
    m_lastNameField = nullptr;
    m_firstNameNode = nullptr;
    m_lastNameNode = nullptr;
}

bool NameSetting::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    menu_support::addButton(m_buttons, name, node);
    const bool isLabel = name != nullptr && std::strncmp(name, "label", 5) == 0;
    if (isLabel) {
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            // The layout writes message keys into these labels, so that they read in the
            // player's language.
            label->setTTFConfig({kFontFile, label->getSystemFontSize()});
            label->setString(menu_support::message(label->getString()));
        }
    }
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "firstNameNode") == 0) {
        return menu_support::keepMember(m_firstNameNode, node);
    }
    if (std::strcmp(name, "lastNameNode") == 0) {
        return menu_support::keepMember(m_lastNameNode, node);
    }
    return isLabel || menu_support::isButtonName(name);
}

void NameSetting::onStart() {
    kestro::KRNode::onStart();
    const TutorialManager* tutorial = TutorialManager::getInstance();
    const bool done = tutorial != nullptr && tutorial->isTutorial(kNameTutorial);
    UserStatusData* status = currentStatus();
    if (status != nullptr && !done) {
        status->setFirstName(menu_support::message("MS_DEFAULT_FIRST_NAME"));
        status->setLastName(menu_support::message("MS_DEFAULT_LAST_NAME"));
    }
    m_firstName = status ? status->getFirstName() : std::string();
    m_lastName = status ? status->getLastName() : std::string();
    m_openedFirstName = m_firstName;
    m_openedLastName = m_lastName;
    if (!m_firstNameField && m_firstNameNode) {
        m_firstNameField = _createField(m_firstNameNode.get(), kFirstNameTag, m_firstName);
    }
    if (!m_lastNameField && m_lastNameNode) {
        m_lastNameField = _createField(m_lastNameNode.get(), kLastNameTag, m_lastName);
    }
    for (const auto& button : m_buttons) {
        if (button->getButtonId() == kBack) {
            button->setVisible(done);
        } else if (button->getButtonId() == kStart) {
            button->setVisible(!done);
        }
    }
}

engine::RefPtr<engine::EditBox> NameSetting::_createField(engine::Node* container, int tag,
                                                          const std::string& text) {
    // Without its picture (the log names it) the field still takes the name.
    engine::Scale9Sprite* background = engine::Scale9Sprite::create(kFieldBackground, kFieldInsets);
    engine::RefPtr<engine::EditBox> field(
        engine::EditBox::create(engine::Size(kFieldWidth, kFieldHeight), background));
    if (!field) {
        return field;
    }
    field->setFont(kFontFile, kFieldFontSize);
    field->setFontColor(engine::Color3B::BLACK);
    field->setMaxLength(kMaxNameLength);
    field->setReturnType(engine::EditBox::KeyboardReturnType::Done);
    field->setDelegate(this);
    field->setTag(tag);
    field->setText(text);
    const engine::Size area = container->getContentSize();
    field->setPosition(area.width / 2, area.height / 2);
    container->addChild(field.get());
    return field;
}

void NameSetting::editBoxTextChanged(engine::EditBox* editBox, const std::string& text) {
    UserStatusData* status = currentStatus();
    switch (editBox->getTag()) {
        case kFirstNameTag:
            m_firstName = text;
            if (status != nullptr) {
                status->setFirstName(text);
            }
            break;
        case kLastNameTag:
            m_lastName = text;
            if (status != nullptr) {
                status->setLastName(text);
            }
            break;
        default:
            break;
    }
}

void NameSetting::setLocked(bool locked) {
    kestro::KRNode::setLocked(locked);
    for (engine::EditBox* field : {m_firstNameField.get(), m_lastNameField.get()}) {
        if (field == nullptr) {
            continue;
        }
        if (locked) {
            field->endEditing();
        }
        field->setEnabled(!locked);
    }
}

void NameSetting::_settleNames() {
    // A name left empty or blank keeps the one the screen opened with (on the first start the
    // default name), so that the story never addresses the heroine by nothing.
    struct Name {
        engine::EditBox* field;
        std::string* typed;
        const std::string& opened;
        const char* defaultKey;
        void (UserStatusData::*store)(std::string);
    };
    const Name names[] = {
        {m_firstNameField.get(), &m_firstName, m_openedFirstName, "MS_DEFAULT_FIRST_NAME",
         &UserStatusData::setFirstName},
        {m_lastNameField.get(), &m_lastName, m_openedLastName, "MS_DEFAULT_LAST_NAME",
         &UserStatusData::setLastName},
    };
    UserStatusData* status = currentStatus();
    for (const Name& name : names) {
        std::string kept = tidyName(name.field ? name.field->getText() : *name.typed);
        if (kept.empty()) {
            kept = tidyName(name.opened);
        }
        if (kept.empty()) {
            kept = tidyName(menu_support::message(name.defaultKey));
        }
        if (name.field != nullptr) {
            // The field keeps at most the allowed characters; what it shows is what is kept.
            name.field->setText(kept);
            kept = name.field->getText();
        }
        *name.typed = kept;
        if (status != nullptr) {
            (status->*name.store)(kept);
        }
    }
}

bool NameSetting::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    ApiManager* api = ApiManager::getInstance();
    switch (button->getButtonId()) {
        case kBack: {
            setLocked(true);
            GameManager::playCancelSE();
            _settleNames();
            // The names stay in the status either way and go with the next update that succeeds;
            // a failure here is not worth a message.
            auto toSettings = [](Json*) { menu_support::replaceGameNode("settings.ccbi"); };
            if (api != nullptr) {
                api->requestUserStatusUpdate(toSettings, toSettings);
            } else {
                toSettings(nullptr);
            }
            break;
        }
        case kStart: {
            setLocked(true);
            GameManager::playConfirmSE();
            _settleNames();
            if (TutorialManager* tutorial = TutorialManager::getInstance()) {
                tutorial->setTutorial(kNameTutorial, true);
            }
            if (api == nullptr) {
                setLocked(false);
                break;
            }
            // The status update fails without a message of the server client's own; without one
            // here the player's tap would seem to do nothing.
            engine::RefPtr<NameSetting> self(this);
            api->requestUserStatusUpdate([self](Json*) { self->_startPrologue(); },
                                         [self](Json*) {
                                             menu_support::openOneButtonPopup(
                                                 "MS_API_DEFAULT_ERROR", [self] { self->setLocked(false); });
                                         });
            break;
        }
        default:
            break;
    }
    return true;
}

void NameSetting::_startPrologue() {
    // A failed opening has been shown to the player; unlocked, "start" tries again (the names
    // and the tutorial flag are sent once more with it).
    engine::RefPtr<NameSetting> self(this);
    menu_support::startPrologue([self] { self->setLocked(false); });
}

void NameSetting::onEnd() {
    m_buttons.clear();
    kestro::KRNode::onEnd();
}
