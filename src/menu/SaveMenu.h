// The save menu ("save_menu.ccbi"), a dialog of the main menu: resume from the automatic or the
// manual single-slot save, or close. Exists only while its dialog is open. Main thread only.
#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

class SaveMenu : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kClose = 1,
        kAutoSave = 2,
        kManualSave = 3,
    };

    static SaveMenu* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override { return kClose; }
    void onStart() override;
    void onEnd() override;
    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    SaveMenu();

private:
    friend SaveMenu* kestro::createLayoutNode<SaveMenu>();
    void _clear();

    std::vector<engine::RefPtr<kestro::KRButton>> m_buttons;
};
