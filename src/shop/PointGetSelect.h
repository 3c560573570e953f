#pragma once

#include <functional>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

// The dialog where the player earns points ("point_get_select.ccbi"): button 1 plays a rewarded
// video (reported to the server, "060001"), button 2 opens the offer wall (a sync starts when
// the player closes it, and brings its points over), button 3 closes. "point_label" shows the player's
// points; every label whose name begins with "label" holds a message key in the layout and shows its text.
// Opening the dialog connects the offer wall when it is not connected yet. Main thread only.
class PointGetSelect : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr const char* kLayout = "point_get_select.ccbi";

    static PointGetSelect* create();
    // Opens the dialog over the current screen: the shop's and the points exchange's "earn
    // points" buttons open it. `closed` (may be empty) runs when it has closed. Null, with
    // `closed` never run, when it cannot be built.
    static PointGetSelect* open(const std::function<void()>& closed = nullptr);

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override;
    void onStart() override;

    engine::Label* getPointLabel() const { return m_point_label.get(); }

protected:
    PointGetSelect();
    ~PointGetSelect() override;

private:
    friend PointGetSelect* kestro::createLayoutNode<PointGetSelect>();
    void _clear();
    void _destroy();
    void _updateLabels();
    void _requestVideoComplete();

    engine::RefPtr<engine::Label> m_point_label;
    engine::RefPtr<kestro::KRNode> m_loading;
};
