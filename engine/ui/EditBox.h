#pragma once

#include <string>

#include "engine/math/Color.h"
#include "engine/ui/Control.h"

namespace engine {

class EditBox;
class Label;
class LayerColor;
class Scale9Sprite;

// Told what happens in an edit box. Main thread.
class EditBoxDelegate {
public:
    virtual void editBoxEditingDidBegin([[maybe_unused]] EditBox* editBox) {}
    virtual void editBoxEditingDidEnd([[maybe_unused]] EditBox* editBox) {}
    // After every change typed into the box (not after setText()).
    virtual void editBoxTextChanged([[maybe_unused]] EditBox* editBox,
                                    [[maybe_unused]] const std::string& text) {}
    // The return key was pressed; editing ends right after.
    virtual void editBoxReturn([[maybe_unused]] EditBox* editBox) {}

protected:
    ~EditBoxDelegate() = default;
};

// A single-line text field on a nine-slice background. A tap (touch up inside) makes it the
// focused box, which takes what is typed: the windowed shell sends the keyboard there, the
// headless shell's script its typed text (insertText, deleteBackward, pressReturn). The text
// never holds more than the maximum length in characters (UTF-8 code points) nor a line break.
// An empty box shows its placeholder in the placeholder colour; a password box shows bullets.
// While focused, a caret in the font colour stands after the text (at the start of an empty box),
// so that the player sees which box takes the keyboard. Main thread only.
class EditBox : public Control {
public:
    enum class KeyboardReturnType { Default = 0, Done = 1, Send = 2, Search = 3, Go = 4, Next = 5 };
    enum class InputMode { Any = 0, EmailAddress, Numeric, PhoneNumber, Url, Decimal, SingleLine };
    enum class InputFlag {
        Password = 0,
        Sensitive,
        InitialCapsWord,
        InitialCapsSentence,
        InitialCapsAllCharacters
    };

    // Autoreleased; `background` (may be nullptr) becomes a child stretched to `size`.
    static EditBox* create(const Size& size, Scale9Sprite* background);

    void setText(const std::string& text);
    const std::string& getText() const { return m_text; }
    // The font of the text and the placeholder: a font file of the package or a system font name.
    void setFont(const std::string& fontName, float fontSize);
    void setFontSize(float fontSize);
    void setFontColor(const Color3B& color);
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return m_placeHolder; }
    void setPlaceholderFontColor(const Color3B& color);
    // At most `length` characters; 0 or less: no limit. A longer text is cut.
    void setMaxLength(int length);
    int getMaxLength() const { return m_maxLength; }
    void setReturnType(KeyboardReturnType type) { m_returnType = type; }
    KeyboardReturnType getReturnType() const { return m_returnType; }
    void setInputMode(InputMode mode) { m_inputMode = mode; }
    InputMode getInputMode() const { return m_inputMode; }
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return m_inputFlag; }
    // Not owned.
    void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return m_delegate; }
    // The background picture (a child), or nullptr.
    Scale9Sprite* getBackground() const { return m_background; }
    // What the box shows: the text (or bullets), else the placeholder.
    Label* getLabel() const { return m_label; }
    // The caret: visible while the box is focused.
    Node* getCaret() const;

    // Focus: at most one box takes typing at a time.
    void beginEditing();
    void endEditing();
    bool isEditing() const;
    static EditBox* getFocused();

    // Typing into the focused box; each returns false when no box is focused. insertText keeps
    // as many characters as the length limit allows and turns a line break into the return key.
    static bool insertText(const std::string& utf8);
    static bool deleteBackward();
    static bool pressReturn();

    void setContentSize(const Size& size) override;
    void onExit() override;

protected:
    EditBox() = default;
    ~EditBox() override;

    void onControlTouchEnded(Touch* touch, Event* event) override;

private:
    bool init(const Size& size, Scale9Sprite* background);
    void typeText(const std::string& text);
    void refresh();
    void showText();

    Scale9Sprite* m_background = nullptr;  // child
    Label* m_label = nullptr;              // child
    LayerColor* m_caret = nullptr;         // child
    std::string m_text;
    std::string m_placeHolder;
    Color3B m_fontColor = Color3B::WHITE;
    Color3B m_placeholderColor = Color3B(160, 160, 160);
    int m_maxLength = 0;
    KeyboardReturnType m_returnType = KeyboardReturnType::Default;
    InputMode m_inputMode = InputMode::SingleLine;
    InputFlag m_inputFlag = InputFlag::InitialCapsAllCharacters;
    EditBoxDelegate* m_delegate = nullptr;
};

}  // namespace engine
