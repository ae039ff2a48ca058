#pragma once

#include <QCursor>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "busy_mark.h"
#include "conversion_run.h"
#include "dialogs.h"
#include "error_trap.h"
#include "file_list_view.h"
#include "progress_bar.h"
#include "settings_store.h"
#include "skin.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tolvanex {

inline constexpr char kProductName[] = "Tolvanex";

// What "Start Converting" tells the user: a refusal in a box, and at the end of a run the
// bar's text back to its own and "Done.".
inline constexpr char kEmptyListMessage[] = "You forgot to add vcf files.";
inline constexpr char kMissingFolderMessage[] =
    "Folder does not exist. Please select another folder.";
inline constexpr char kUnwritableFolderMessage[] =
    "Folder is not writable. Please select another folder.";
inline constexpr char kDoneMessage[] = "Done.";
inline constexpr char kIdleProgressText[] = "Progress Bar";

// The window's pointer shapes, by their numbers. The hourglass is the window's busy mark:
// it shows for the length of a conversion run or a folder scan.
enum class Pointer { Arrow = 0, Hourglass = 11, Custom = 99 };

// Thrown out of Form1::Yield once the window has been asked to close, or the user chose
// "Stop converting" in a report, so a long loop ends at its next yield. It is no
// std::exception: error traps let it pass instead of reporting it and going on.
struct RunAbandoned {};

// How often a conversion lets the window process its events while it reads a long file.
inline constexpr int kReadingYieldMilliseconds = 5;

// Pixels for a length in twips, at 15 twips per pixel, rounded to the nearest pixel.
constexpr int Twips(int twips) {
    return (twips + 7) / 15;
}

// The main window. Every control has its form name as objectName, so findChild finds it:
//
//   ListView1     the file list (FileListView)
//   PushButton1   "Add VCF File(s)"                PushButton5  "Add All VCF File(s) In Folder"
//   PushButton7   "Clear List"                     PushButton3  "Load Sample/Example Files"
//   Frame2        "Convert Options", holding:
//     Option1     "Convert all VCF files to one XML file"   Combo1  the output format
//     Option2     "Convert each VCF to one XML file"        Check1  "One contact per card"
//   Frame5        "Save Option", holding:
//     Option3     "Save results to this folder:"
//     Frame6      the output folder row: Text1 (the folder) and PushButton9 ("...")
//     Option4     "Save results in folder of original file"
//   PushButton2   "Start Converting"
//   ProgressBar1  the progress of a run
//
// Handlers forward to the engine, the list and the dialogs; each working handler runs under
// its own error trap.
class Form1 final : public QWidget {
  public:
    // programFolder: where the data files beside the program are looked for.
    Form1(Dialogs& dialogs, SettingsStore& settings, QString programFolder);

    FileListView& FileList() { return *fileList_; }
    const ErrorReporter& Reporter() const { return reporter_; }
    // The caption of every message box that has none of its own.
    const QString& ApplicationTitle() const { return applicationTitle_; }

    Pointer PointerShape() const { return pointer_; }
    void SetPointer(Pointer shape);
    bool IsBusy() const { return pointer_ == Pointer::Hourglass; }

    // The mode and the output folder a run started now would take, as Option1 to Option4
    // choose them; one member of each pair is always selected.
    ConversionMode ChosenMode() const;
    OutputFolder ChosenPlace() const;
    // The output a run started now would write, as Combo1 and Check1 choose it.
    OutputFormat ChosenFormat() const;
    // The stylesheet a run started now would write through, compiled; none for the contact
    // records and xCard. Raises a Failure naming a stylesheet that cannot be had.
    std::shared_ptr<const DocumentTransform> ChosenTransform() const;

    // Adds the paths to the list as dropping them would: a file as a row, a folder as the
    // files of its tree.
    void AddPathsAsDropped(const std::vector<std::string>& paths) { ListView1_OLEDragDrop(paths); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Lets the window process pending events. Once the window has been asked to close, or
    // the run to stop, it throws RunAbandoned, so call it only inside RunAbandonable.
    void Yield();

    // Runs a handler that yields; when the window is closed meanwhile, or the run is
    // stopped, the handler is abandoned at its next yield. Output files are only ever
    // written whole, so an abandoned run leaves none half written. True when abandoned.
    template <typename Handler>
    bool RunAbandonable(Handler&& handler) {
        ++abandonable_;
        bool abandoned = false;
        try {
            handler();
        } catch (const RunAbandoned&) {
            busyHolders_ = 0;
            SetPointer(Pointer::Arrow);
            abandoned = true;
        }
        // A stop ends every handler under way; the next one starts afresh.
        if (--abandonable_ == 0) {
            stopping_ = false;
        }
        return abandoned;
    }

    void BuildControls();
    void FitOnScreen();
    void KeepSystemColoursOnOwnBackgrounds();
    void ConnectHandlers();
    void Form_Load();
    void ApplySkin();
    void SetApplicationTitle();
    void RecordSampleFiles();
    void PushButton3_Click();

    void ConversionOption_Click();
    void SaveOption_Click();
    void ContactPerCard_Click();
    void Format_Click(int index);
    // Lists the output formats in Combo1: the records, xCard, the shipped stylesheets by
    // title, then the entry that asks for another stylesheet.
    void ListFormats();
    // The entry of a stylesheet of the user's own, added before "Other stylesheet..." when
    // it is not listed yet; its index.
    int OtherStylesheetEntry(const QString& path);
    void ShowContactPerCard();
    void Text1_Change();
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton5_Click();
    void PushButton7_Click();
    void PushButton9_Click();
    void ListView1_OLEDragDrop(const std::vector<std::string>& paths);

    RunHooks MakeRunHooks();
    // Tells the user how the run ended: the refusal's box, or the arrow back, the bar reset
    // and "Done.".
    void ShowRunEnd(RunOutcome outcome);
    // Shows why the run's targets are refused, if they are: true when refused.
    bool RefuseTargets(const FileRows& rows, const OutputPlace& place, ConversionMode mode,
                       std::string_view extension);
    // What the caption says when a run has ended: "Done: 3 files, 2,408 contacts written to
    // FOLDER; 1 failed.", with the numbers grouped as the window's locale groups them, or
    // once it was stopped "Stopped; 1 failed.".
    QString DoneSummary() const;
    QString StoppedSummary() const;
    // A scan and a run may overlap (a folder is added while a run yields): the hourglass
    // shows while either holds it, and the arrow comes back when the last one lets go.
    void HoldBusy(BusyMark mark);
    void ShowMessage(const QString& text);
    void WriteUnreported(const char* key, const QString& value);

    Dialogs& dialogs_;
    SettingsStore& settings_;
    const QString programFolder_;
    QString applicationTitle_ = QString::fromLatin1(kProductName);
    ErrorReporter reporter_;
    // The hand loaded at startup; empty when no picture was loaded.
    std::optional<QCursor> customPointer_;
    Pointer pointer_ = Pointer::Arrow;
    int busyHolders_ = 0;
    bool closing_ = false;
    // Set when the user chose "Stop converting"; cleared once no abandonable handler runs.
    bool stopping_ = false;
    int abandonable_ = 0;
    QElapsedTimer sinceYield_;
    // The bar's value within the file at hand.
    RunProgress runProgress_;
    // The run under way: its rows when it started, the failures reported so far, and the
    // sources and contacts written so far.
    struct RunTally {
        std::size_t rows = 0;
        std::size_t failed = 0;
        std::size_t files = 0;
        std::size_t contacts = 0;
    };
    std::optional<RunTally> tally_;
    // Check1 as the user chose it; while Combo1 names another output than the contact
    // records, Check1 shows checked instead.
    bool contactPerCardChosen_ = false;
    // The entry of Combo1 chosen last, for a cancelled "Other stylesheet...".
    int formatChosen_ = 0;
    ConversionRun run_;
    // True from the Start click until its last box is closed.
    bool startUnderWay_ = false;
    SkinFramework1 skinFramework1_;

    QGroupBox* convertOptionsFrame_ = nullptr;
    FileListView* fileList_ = nullptr;
    QRadioButton* combinedOption_ = nullptr;
    QRadioButton* perFileOption_ = nullptr;
    QComboBox* formatCombo_ = nullptr;
    QCheckBox* contactPerCardCheck_ = nullptr;
    QPushButton* addFilesButton_ = nullptr;
    QPushButton* addFolderButton_ = nullptr;
    QPushButton* clearListButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    ProgressBar* progressBar_ = nullptr;
    QPushButton* samplesButton_ = nullptr;
    QGroupBox* saveOptionFrame_ = nullptr;
    QRadioButton* besideSourceOption_ = nullptr;
    QRadioButton* chosenFolderOption_ = nullptr;
    QGroupBox* outputFolderRow_ = nullptr;
    QLineEdit* outputFolderEdit_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    std::array<QPushButton*, 6> pushButtons_{};
};

}  // namespace tolvanex
