// The name entry ("name_setting.ccbi"): the heroine's last and first name in two text fields.
// On the very first start it comes before the main menu, proposes the default names and leads
// with "start" into the prologue; later it is reached from the settings menu and goes back there.
// The names are written into the player's status with every keystroke and sent to the server
// when the screen is left. Depends on the player's status, the tutorial flags, the saves, the
// story state and the server client. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/ui/EditBox.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

class NameSetting : public kestro::KRNode, public kestro::KRButton::Listener, public engine::EditBoxDelegate {
public:
    enum ButtonId {
        kBack = 1,
        kStart = 2,
    };
    // The tags of the two text fields.
    enum FieldTag {
        kLastNameTag = 1,
        kFirstNameTag = 2,
    };
    // Characters (not bytes) a name may have.
    static constexpr int kMaxNameLength = 20;
    static constexpr float kFieldWidth = 370;
    static constexpr float kFieldHeight = 80;
    static constexpr float kFieldFontSize = 30;
    static constexpr const char* kFieldBackground = "img/bg/namaehenkou_box.png";
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";
    // The tutorial flag of a name entered once.
    static constexpr int kNameTutorial = 1;

    static NameSetting* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    // Hidden on the first start, when the back key therefore does nothing.
    int getBackButtonId() const override { return kBack; }
    void onStart() override;
    void onEnd() override;
    // Locked, the fields take no typing either: what is sent is what was typed before the tap.
    void setLocked(bool locked) override;

    void editBoxTextChanged(engine::EditBox* editBox, const std::string& text) override;

    const std::string& getFirstName() const { return m_firstName; }
    const std::string& getLastName() const { return m_lastName; }
    // The fields once the screen is on stage (null before, or without their containers).
    engine::EditBox* getFirstNameField() const { return m_firstNameField.get(); }
    engine::EditBox* getLastNameField() const { return m_lastNameField.get(); }

protected:
    NameSetting();
    ~NameSetting() override;

private:
    friend NameSetting* kestro::createLayoutNode<NameSetting>();
    void _clear();
    void _destroy();
    engine::RefPtr<engine::EditBox> _createField(engine::Node* container, int tag, const std::string& text);
    void _settleNames();
    void _startPrologue();

    engine::RefPtr<engine::Node> m_firstNameNode;
    engine::RefPtr<engine::Node> m_lastNameNode;
    engine::RefPtr<engine::EditBox> m_firstNameField;
    engine::RefPtr<engine::EditBox> m_lastNameField;
    std::vector<engine::RefPtr<kestro::KRButton>> m_buttons;
    std::string m_firstName;
    std::string m_lastName;
    // The names as the screen opened with them: what a name left blank falls back to.
    std::string m_openedFirstName;
    std::string m_openedLastName;
};
