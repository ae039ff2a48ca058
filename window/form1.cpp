#include "form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>

#include "colours.h"
#include "desktop_folder.h"
#include "error_locations.h"
#include "file_attributes.h"
#include "native_text.h"
#include "output_folders.h"
#include "pointer_picture.h"
#include "settings_keys.h"
#include "stylesheet.h"

namespace tolvanex {
namespace {

// The steps of the window's start, of clearing the list and of choosing the output folder, as
// their error reports number them.
namespace load_step {
constexpr int kApplySkin = 100;
constexpr int kSetTitle = 102;
constexpr int kSetIcon = 104;
constexpr int kSetApplicationTitle = 106;
constexpr int kLoadPointer = 108;
constexpr int kRecordSamples = 110;
constexpr int kReadOption1 = 112;
constexpr int kReadOption2 = 114;
constexpr int kBuildColumn = 116;
constexpr int kReadOutputFolder = 118;
constexpr int kReadOption3 = 120;
constexpr int kReadOption4 = 122;
constexpr int kEnableFolderFrame = 124;
constexpr int kReadCheck1 = 126;
constexpr int kReadFormat = 128;
}  // namespace load_step

namespace clear_step {
constexpr int kClearList = 102;
}  // namespace clear_step

namespace browse_step {
constexpr int kReadLastFolder = 100;
constexpr int kBrowse = 102;
constexpr int kKeepFolder = 106;
constexpr int kShowFolder = 108;
}  // namespace browse_step

// Pixels kept free around the window on a screen too small for it, for its frame.
constexpr int kFrameAllowance = 8;

constexpr Qt::WindowFlags kFixedWindow =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

QFont ArialBold(qreal pointSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

// left, top, width and height in twips, relative to the parent's client area.
template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
    return control;
}

// Where a stored option is kept, and the startup step that reads it.
struct StoredOption {
    const char* key;
    int step;
};

// Whether the first and the second member of an option group are stored as selected.
struct OptionPair {
    bool first = true;
    bool second = false;
};

// Reads the two options of a group, each at its own step: a text that is no Boolean is
// reported and keeps the first-start value (the first member selected, the second not).
OptionPair ReadOptionPair(ErrorTrap& trap, const TextStore& store, StoredOption first,
                          StoredOption second) {
    OptionPair pair;
    trap.Step(first.step,
              [&] { pair.first = ReadBoolean(store, first.key, BooleanText(pair.first)); });
    trap.Step(second.step,
              [&] { pair.second = ReadBoolean(store, second.key, BooleanText(pair.second)); });
    return pair;
}

// The program's icon in the sizes that window managers and task bars ask for. The picture
// itself is 256 pixels square; handed over alone, it would not fit into one request to the
// X server, which then gets no icon for the window at all.
QIcon ProgramIcon() {
    const QImage picture(QStringLiteral(":/program_icon.png"));
    if (picture.isNull()) {
        throw Failure("Invalid picture");
    }
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
        icon.addPixmap(QPixmap::fromImage(
            picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return icon;
}

std::optional<QCursor> LoadDragPicture(const QString& programFolder) {
    const QString path = programFolder + QStringLiteral("/drag.ico");
    if (!FileExistsByDate(ToNative(path))) {
        return std::nullopt;
    }
    try {
        return LoadPointerPicture(path);
    } catch (const Failure&) {
        // An unreadable picture leaves the list's arrow while a row is carried.
        return std::nullopt;
    }
}

}  // namespace

Form1::Form1(Dialogs& dialogs, SettingsStore& settings, QString programFolder)
    : QWidget(nullptr, kFixedWindow),
      dialogs_(dialogs),
      settings_(settings),
      programFolder_(std::move(programFolder)) {
    reporter_.show = [this](const std::string& message) {
        if (tally_) {
            ++tally_->failed;
        }
        // Once the window is closing, or the run stopping, nothing more is shown; the handler
        // ends at its next yield.
        if (!closing_ && !stopping_ &&
            dialogs_.ErrorReport(this, FromNative(message), startUnderWay_)) {
            stopping_ = true;
        }
    };
    reporter_.supportAddress =
        ToNative(ReadText(settings_, key::kSupportAddress, FromNative(kDefaultSupportAddress)));
    BuildControls();
    ConnectHandlers();
    FitOnScreen();
    // Centred before the load, so a report shown while it runs is centred over the window.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));
    Form_Load();
}

namespace {

constexpr char kRecordsFormat[] = "records";
constexpr char kXCardFormat[] = "xcard";
// Combo1 keeps each entry's stable name (what "Combo1" stores) and, for a stylesheet, its
// path; "Other stylesheet..." has an empty name.
constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

ConversionMode Form1::ChosenMode() const {
    return perFileOption_->isChecked() ? ConversionMode::PerFile : ConversionMode::Combined;
}

OutputFolder Form1::ChosenPlace() const {
    return besideSourceOption_->isChecked() ? OutputFolder::BesideSource : OutputFolder::Chosen;
}

OutputFormat Form1::ChosenFormat() const {
    if (formatCombo_->currentData().toString() != QLatin1String(kRecordsFormat)) {
        return OutputFormat::XCard;
    }
    return contactPerCardCheck_->isChecked() ? OutputFormat::Standard : OutputFormat::Classic;
}

std::shared_ptr<const DocumentTransform> Form1::ChosenTransform() const {
    const QString path = formatCombo_->currentData(kPathRole).toString();
    if (path.isEmpty()) {
        return nullptr;
    }
    return formats::Stylesheet::Load(ToNative(path));
}

void Form1::ListFormats() {
    formatCombo_->addItem(QStringLiteral("Contact records"), QString::fromLatin1(kRecordsFormat));
    formatCombo_->addItem(QStringLiteral("xCard (RFC 6351)"), QString::fromLatin1(kXCardFormat));
    const std::string folder = formats::FormatsFolder(ToNative(programFolder_));
    for (const formats::ShippedFormat& shipped : formats::ShippedFormats(folder)) {
        // A shipped stylesheet that does not compile is left out; choosing it could only fail.
        try {
            const auto stylesheet = formats::Stylesheet::Load(shipped.path);
            formatCombo_->addItem(FromNative(stylesheet->Title()), FromNative(shipped.name));
            formatCombo_->setItemData(formatCombo_->count() - 1, FromNative(shipped.path),
                                      kPathRole);
            formatCombo_->setItemData(formatCombo_->count() - 1,
                                      FromNative(stylesheet->Description()), Qt::ToolTipRole);
        } catch (const std::exception&) {
            continue;
        }
    }
    formatCombo_->addItem(QStringLiteral("Other stylesheet..."), QString());
}

int Form1::OtherStylesheetEntry(const QString& path) {
    const int listed = formatCombo_->findData(path);
    if (listed >= 0) {
        return listed;
    }
    const int other = formatCombo_->count() - 1;
    formatCombo_->insertItem(other, QFileInfo(path).fileName(), path);
    formatCombo_->setItemData(other, path, kPathRole);
    formatCombo_->setItemData(other, path, Qt::ToolTipRole);
    return other;
}

void Form1::SetPointer(Pointer shape) {
    if (shape == pointer_) {
        return;
    }
    pointer_ = shape;
    switch (shape) {
        case Pointer::Arrow:
            setCursor(Qt::ArrowCursor);
            break;
        case Pointer::Hourglass:
            setCursor(Qt::WaitCursor);
            break;
        case Pointer::Custom:
            setCursor(customPointer_ ? *customPointer_ : QCursor(Qt::PointingHandCursor));
            break;
    }
}

void Form1::Yield() {
    QCoreApplication::processEvents();
    sinceYield_.start();
    if (closing_ || stopping_) {
        throw RunAbandoned{};
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    closing_ = true;
    event->accept();
}

// The pointer-move handlers of the window background, the frames and the push buttons; and
// the news that the desktop changed its colours while the program runs, which the controls
// with a background of their own follow.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange && watched == this) {
        KeepSystemColoursOnOwnBackgrounds();
        return false;
    }
    if (event->type() != QEvent::MouseMove) {
        return QWidget::eventFilter(watched, event);
    }
    const bool overButton =
        std::find(pushButtons_.begin(), pushButtons_.end(), watched) != pushButtons_.end();
    if (!IsBusy()) {
        SetPointer(overButton ? Pointer::Custom : Pointer::Arrow);
    }
    // A plain move ends here: passed on, a button's move would reach the window behind it,
    // whose handler sets the arrow again. A move with a button held stays with the control
    // that was pressed.
    return static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton;
}

void Form1::BuildControls() {
    setFixedSize(Twips(8040), Twips(7800));
    setFont(ArialBold(9));
    // White, with black captions on it whatever the user's colours; the frames, option
    // buttons and check boxes take both from the window.
    PinBackground(*this, Qt::white, Qt::black);

    const auto button = [this](const char* caption, QWidget* parent) {
        auto* pushButton = new QPushButton(QString::fromLatin1(caption), parent);
        pushButton->setFont(ArialBold(11.25));
        return pushButton;
    };

    convertOptionsFrame_ = Place(new QGroupBox(QStringLiteral("Convert Options"), this), "Frame2",
                                 120, 3720, 7800, 1035);
    fileList_ = Place(
        new FileListView({.isBusy = [this] { return IsBusy(); },
                          .pointerMoved =
                              [this] {
                                  if (!IsBusy()) {
                                      SetPointer(Pointer::Arrow);
                                  }
                              },
                          .filesDropped = std::bind_front(&Form1::ListView1_OLEDragDrop, this)},
                         LoadDragPicture(programFolder_), this),
        "ListView1", 120, 120, 7800, 2535);
    combinedOption_ =
        Place(new QRadioButton(QStringLiteral("Convert all VCF files to one XML file"),
                               convertOptionsFrame_),
              "Option1", 240, 300, 4380, 225);
    perFileOption_ = Place(
        new QRadioButton(QStringLiteral("Convert each VCF to one XML file"), convertOptionsFrame_),
        "Option2", 240, 650, 3405, 225);
    formatCombo_ = Place(new QComboBox(convertOptionsFrame_), "Combo1", 4680, 270, 3000, 315);
    formatCombo_->setToolTip(QStringLiteral(
        "What the conversion writes: the contact records, the standard XML form of vCard (xCard, "
        "RFC 6351) that other programs and servers read, or what a stylesheet over xCard makes "
        "of it: phone books, a spreadsheet, a printable contact sheet, or a stylesheet of your "
        "own."));
    ListFormats();
    contactPerCardCheck_ =
        Place(new QCheckBox(QStringLiteral("One contact per card"), convertOptionsFrame_), "Check1",
              4680, 650, 3000, 225);
    contactPerCardCheck_->setToolTip(QStringLiteral(
        "Write every card as a contact of its own, decoded and unfolded by the vCard rules, in "
        "UTF-8 XML. Without it, each file becomes one contact, as before."));
    addFilesButton_ = Place(button("Add VCF File(s)", this), "PushButton1", 120, 2750, 3840, 405);
    addFolderButton_ =
        Place(button("Add All VCF File(s) In Folder", this), "PushButton5", 4080, 2750, 3840, 405);
    clearListButton_ = Place(button("Clear List", this), "PushButton7", 120, 3260, 3840, 405);
    startButton_ = Place(button("Start Converting", this), "PushButton2", 120, 6750, 7800, 405);
    progressBar_ = Place(new ProgressBar(this), "ProgressBar1", 120, 7270, 7800, 405);
    samplesButton_ =
        Place(button("Load Sample/Example Files", this), "PushButton3", 4080, 3260, 3840, 405);
    saveOptionFrame_ =
        Place(new QGroupBox(QStringLiteral("Save Option"), this), "Frame5", 120, 4810, 7800, 1815);
    besideSourceOption_ =
        Place(new QRadioButton(QStringLiteral("Save results in folder of original file"),
                               saveOptionFrame_),
              "Option4", 240, 1410, 3615, 255);
    chosenFolderOption_ =
        Place(new QRadioButton(QStringLiteral("Save results to this folder:"), saveOptionFrame_),
              "Option3", 240, 300, 3615, 255);
    outputFolderRow_ = Place(new QGroupBox(saveOptionFrame_), "Frame6", 480, 510, 6840, 810);
    outputFolderEdit_ = Place(new QLineEdit(outputFolderRow_), "Text1", 240, 300, 5670, 345);
    browseButton_ = Place(button("...", outputFolderRow_), "PushButton9", 6000, 300, 600, 345);
    pushButtons_ = {addFilesButton_,  startButton_,     samplesButton_,
                    addFolderButton_, clearListButton_, browseButton_};

    combinedOption_->setChecked(true);
    chosenFolderOption_->setChecked(true);
    progressBar_->SetText(QString::fromLatin1(kIdleProgressText));

    QWidget* const tabOrder[] = {fileList_,         combinedOption_,      formatCombo_,
                                 perFileOption_,    contactPerCardCheck_, addFilesButton_,
                                 addFolderButton_,  clearListButton_,     startButton_,
                                 samplesButton_,    besideSourceOption_,  chosenFolderOption_,
                                 outputFolderEdit_, browseButton_};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    KeepSystemColoursOnOwnBackgrounds();

    // What a screen reader says for the controls whose caption does not say it.
    fileList_->setAccessibleName(QStringLiteral("VCF files to convert"));
    outputFolderEdit_->setAccessibleName(QStringLiteral("Output folder"));
    browseButton_->setAccessibleName(QStringLiteral("Browse for output folder"));
    contactPerCardCheck_->setAccessibleName(contactPerCardCheck_->text());
    formatCombo_->setAccessibleName(QStringLiteral("Output format"));

    // Controls without a pointer handler keep the shape as it was: a move over them must not
    // reach the frame or window behind them, whose handlers set the arrow.
    for (QWidget* control : std::initializer_list<QWidget*>{
             combinedOption_, perFileOption_, contactPerCardCheck_, formatCombo_,
             chosenFolderOption_, besideSourceOption_, outputFolderEdit_, progressBar_}) {
        control->setAttribute(Qt::WA_NoMousePropagation);
    }
    QWidget* const pointerWatched[] = {
        this,         convertOptionsFrame_, saveOptionFrame_, outputFolderRow_, addFilesButton_,
        startButton_, samplesButton_,       addFolderButton_, clearListButton_, browseButton_};
    for (QWidget* control : pointerWatched) {
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
}

// A screen too small for the window (a small screen, or large scaling) gets it whole, title
// bar included: the controls then sit in a scrolled area as large as the screen allows.
void Form1::FitOnScreen() {
    const QRect available = screen()->availableGeometry();
    // Room for the frame and title bar that the window manager adds.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight) + kFrameAllowance;
    const QSize room(available.width() - 2 * kFrameAllowance, available.height() - titleBar);
    if (width() <= room.width() && height() <= room.height()) {
        return;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("Content"));
    content->setFixedSize(size());
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setParent(content);
    }
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("ScrolledForm"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    // A scroll bar in one direction takes room from the other.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize fitted = size();
    fitted.rwidth() += fitted.height() > room.height() ? bar : 0;
    fitted.rheight() += fitted.width() > room.width() ? bar : 0;
    setFixedSize(fitted.boundedTo(room));
    area->setGeometry(rect());
}

// These draw their own background; the window's pinned colours stay off them.
void Form1::KeepSystemColoursOnOwnBackgrounds() {
    for (QWidget* control :
         {static_cast<QWidget*>(fileList_), static_cast<QWidget*>(outputFolderEdit_),
          static_cast<QWidget*>(formatCombo_), static_cast<QWidget*>(progressBar_)}) {
        KeepSystemColours(*control);
    }
    for (QPushButton* pushButton : pushButtons_) {
        KeepSystemColours(*pushButton);
    }
    // The header draws the part right of its one column with the window colour.
    KeepSystemColours(*fileList_->header(), {QPalette::Window});
}

void Form1::ConnectHandlers() {
    connect(combinedOption_, &QRadioButton::clicked, this, &Form1::ConversionOption_Click);
    connect(perFileOption_, &QRadioButton::clicked, this, &Form1::ConversionOption_Click);
    connect(chosenFolderOption_, &QRadioButton::clicked, this, &Form1::SaveOption_Click);
    connect(besideSourceOption_, &QRadioButton::clicked, this, &Form1::SaveOption_Click);
    connect(contactPerCardCheck_, &QCheckBox::clicked, this, &Form1::ContactPerCard_Click);
    connect(formatCombo_, &QComboBox::activated, this, &Form1::Format_Click);
    connect(outputFolderEdit_, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    connect(addFilesButton_, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(startButton_, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(samplesButton_, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(addFolderButton_, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(clearListButton_, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(browseButton_, &QPushButton::clicked, this, &Form1::PushButton9_Click);
}

void Form1::Form_Load() {
    ErrorTrap trap(location::kFormLoad, ReportForm::Full, reporter_);
    trap.Step(load_step::kApplySkin, [&] { ApplySkin(); });
    trap.Step(load_step::kSetTitle, [&] { setWindowTitle(QString::fromLatin1(kProductName)); });
    trap.Step(load_step::kSetIcon, [&] {
        const QIcon icon = ProgramIcon();
        setWindowIcon(icon);
        // Message boxes and dialogs show it too.
        QApplication::setWindowIcon(icon);
    });
    trap.Step(load_step::kSetApplicationTitle, [&] { SetApplicationTitle(); });
    trap.Step(load_step::kLoadPointer, [&] {
        const QString handPath = programFolder_ + QStringLiteral("/HAND-M.CUR");
        if (FileExistsByDate(ToNative(handPath))) {
            customPointer_ = LoadPointerPicture(handPath);
        }
    });
    // Records the samples only while "Snapshot" is empty.
    trap.Step(load_step::kRecordSamples, [&] { RecordSampleFiles(); });
    const OptionPair modes =
        ReadOptionPair(trap, settings_, {key::kOption1, load_step::kReadOption1},
                       {key::kOption2, load_step::kReadOption2});
    (StoredConversionMode(modes.first, modes.second) == ConversionMode::PerFile ? perFileOption_
                                                                                : combinedOption_)
        ->setChecked(true);
    trap.Step(load_step::kBuildColumn,
              [&] { fileList_->BuildColumn(QStringLiteral(" VCF File(s)"), Twips(7200)); });
    trap.Step(load_step::kReadOutputFolder, [&] {
        outputFolderEdit_->setText(
            ReadText(settings_, key::kText1, FromNative(DefaultOutputFolder())));
    });
    const OptionPair places =
        ReadOptionPair(trap, settings_, {key::kOption3, load_step::kReadOption3},
                       {key::kOption4, load_step::kReadOption4});
    (StoredOutputFolder(places.first, places.second) == OutputFolder::BesideSource
         ? besideSourceOption_
         : chosenFolderOption_)
        ->setChecked(true);
    trap.Step(load_step::kEnableFolderFrame,
              [&] { outputFolderRow_->setEnabled(chosenFolderOption_->isChecked()); });
    trap.Step(load_step::kReadCheck1, [&] {
        contactPerCardChosen_ = ReadBoolean(settings_, key::kCheck1, BooleanText(false));
    });
    // An earlier version kept only whether xCard was chosen, under "Check2".
    trap.Step(load_step::kReadFormat, [&] {
        QString chosen = ReadText(settings_, key::kCombo1, QString());
        if (chosen.isEmpty()) {
            chosen = QString::fromLatin1(ReadBoolean(settings_, key::kCheck2, BooleanText(false))
                                             ? kXCardFormat
                                             : kRecordsFormat);
        }
        int entry = formatCombo_->findData(chosen);
        if (entry < 0 && QDir::isAbsolutePath(chosen)) {
            entry = OtherStylesheetEntry(chosen);
        }
        formatChosen_ = std::max(entry, 0);
        formatCombo_->setCurrentIndex(formatChosen_);
    });
    ShowContactPerCard();
}

void Form1::ConversionOption_Click() {
    WriteUnreported(key::kOption1, BooleanText(combinedOption_->isChecked()));
    WriteUnreported(key::kOption2, BooleanText(perFileOption_->isChecked()));
}

void Form1::SaveOption_Click() {
    WriteUnreported(key::kOption3, BooleanText(chosenFolderOption_->isChecked()));
    WriteUnreported(key::kOption4, BooleanText(besideSourceOption_->isChecked()));
    outputFolderRow_->setEnabled(chosenFolderOption_->isChecked());
}

void Form1::ContactPerCard_Click() {
    contactPerCardChosen_ = contactPerCardCheck_->isChecked();
    WriteUnreported(key::kCheck1, BooleanText(contactPerCardChosen_));
}

// "Other stylesheet..." asks for a stylesheet file and lists it; cancelled, the entry
// chosen before stays.
void Form1::Format_Click(int index) {
    if (formatCombo_->itemData(index).toString().isEmpty()) {
        const QStringList picked =
            dialogs_.OpenFiles(this, QStringLiteral("Other stylesheet"),
                               QStringLiteral("XSLT stylesheets (*.xsl *.xslt)"));
        index = picked.isEmpty() ? formatChosen_ : OtherStylesheetEntry(picked.front());
        formatCombo_->setCurrentIndex(index);
    }
    formatChosen_ = index;
    WriteUnreported(key::kCombo1, formatCombo_->itemData(index).toString());
    ShowContactPerCard();
}

// xCard and the stylesheets over it always read one contact per card: while Combo1 names
// one of them, Check1 shows so and cannot be changed; afterwards it shows the user's own
// choice again.
void Form1::ShowContactPerCard() {
    const bool records = formatCombo_->currentData().toString() == QLatin1String(kRecordsFormat);
    contactPerCardCheck_->setChecked(!records || contactPerCardChosen_);
    contactPerCardCheck_->setEnabled(records);
}

void Form1::Text1_Change() {
    WriteUnreported(key::kText1, outputFolderEdit_->text());
}

void Form1::PushButton7_Click() {
    ErrorTrap trap(location::kPushButton7Click, ReportForm::Full, reporter_);
    if (IsBusy()) {
        return;
    }
    trap.Step(clear_step::kClearList, [&] { fileList_->Clear(); });
}

void Form1::PushButton9_Click() {
    ErrorTrap trap(location::kPushButton9Click, ReportForm::Short, reporter_);
    QString start;
    QString chosen;
    trap.Step(browse_step::kReadLastFolder,
              [&] { start = ReadText(settings_, key::kLastFolderDot, QString()); });
    trap.Step(browse_step::kBrowse, [&] {
        chosen = dialogs_.BrowseFolder(this, QStringLiteral("Please select folder:"), start);
    });
    if (chosen.isEmpty()) {
        return;
    }
    trap.Step(browse_step::kKeepFolder, [&] { WriteText(settings_, key::kLastFolderDot, chosen); });
    // A drive's root comes back from the browser with its separator already.
    trap.Step(browse_step::kShowFolder, [&] {
        outputFolderEdit_->setText(chosen.endsWith(QDir::separator()) ? chosen
                                                                      : chosen + QDir::separator());
    });
}

void Form1::HoldBusy(BusyMark mark) {
    busyHolders_ += mark == BusyMark::Busy ? 1 : -1;
    SetPointer(busyHolders_ > 0 ? Pointer::Hourglass : Pointer::Arrow);
}

void Form1::ShowMessage(const QString& text) {
    if (!closing_) {
        dialogs_.Message(this, applicationTitle_, text);
    }
}

// The option and text handlers have no error report. A store that cannot be written keeps
// its old value while the window shows the user's choice; the next change writes again.
void Form1::WriteUnreported(const char* key, const QString& value) {
    try {
        WriteText(settings_, key, value);
    } catch (const Failure&) {
    }
}

}  // namespace tolvanex
