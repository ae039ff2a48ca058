#pragma once

#include <cstdint>
#include <string>

#include <QString>

class QWidget;

namespace tolvanex {

// A skin engine, driven by the calls the main window makes while it loads, in this order:
// LoadSkin, ApplyOptions then SetApplyOptions, SetSkinNewWindows, SetKeepOwnStyleSheets,
// ApplyToWindow.
class SkinControl {
  public:
    virtual ~SkinControl() = default;
    // Reads the skin; overrideRules follow its own rules, so they win (empty adds none).
    virtual void LoadSkin(const std::string& skinPath, const std::string& overrideRules) = 0;
    virtual std::int32_t ApplyOptions() const = 0;
    virtual void SetApplyOptions(std::int32_t options) = 0;
    virtual void SetSkinNewWindows(bool on) = 0;
    virtual void SetKeepOwnStyleSheets(bool on) = 0;
    virtual void ApplyToWindow(QWidget& window) = 0;
};

// ApplyOptions bit: ApplyToWindow gives the skin to the window; without it, it does nothing.
inline constexpr std::int32_t kSkinApplyStyleSheet = 1;

// The program's skin engine: a skin file is a Qt style sheet in UTF-8.
class SkinFramework1 : public SkinControl {
  public:
    // Raises a Failure when the file cannot be read.
    void LoadSkin(const std::string& skinPath, const std::string& overrideRules) override;
    std::int32_t ApplyOptions() const override { return options_; }
    void SetApplyOptions(std::int32_t options) override { options_ = options; }
    // On: the skin goes to the whole application, so message boxes and dialogs opened later
    // wear it too. Off: to the window and its controls only.
    void SetSkinNewWindows(bool on) override { skinNewWindows_ = on; }
    // On: the skin's rules follow the style sheet already set where the skin goes. Off: they
    // replace it.
    void SetKeepOwnStyleSheets(bool on) override { keepOwnStyleSheets_ = on; }
    void ApplyToWindow(QWidget& window) override;

  private:
    QString styleSheet_;
    std::int32_t options_ = 0;
    bool skinNewWindows_ = false;
    bool keepOwnStyleSheets_ = false;
};

// The skin file's path: the program folder, then "x", then "o.cjs".
std::string SkinFilePath(const std::string& programFolder);

// Skins the window when the skin file is a plain file (a regular file that is neither hidden
// nor a system file): first the window and every radio button, check box, group box, plain
// frame and label in it take the user's button colour as background, with the user's button
// text colour for their captions (PinBackground), then the skin gets its
// five calls in order. All other controls keep their palettes exactly. Without the skin file
// nothing changes and the skin is not called. A failing call raises, and the calls after it
// are not made; the colours stay.
void ApplySkin(QWidget& window, const std::string& programFolder, SkinControl& skin);

}  // namespace tolvanex
