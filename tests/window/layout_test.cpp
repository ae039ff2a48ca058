#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <map>

#include "progress_bar.h"
#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::WindowTest;

using LayoutTest = WindowTest;

QString Caption(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        return frame->title();
    }
    if (const auto* bar = qobject_cast<const QProgressBar*>(control)) {
        return bar->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentText();
    }
    return QString();
}

TEST_F(LayoutTest, EveryControlHasItsKindCaptionContainerAndPlace) {
    struct Control {
        const char* name;
        const char* kind;
        const char* caption;
        const char* container;
        QRect place;
    };
    // The window's table in twips, divided by 15.
    const Control controls[] = {
        {"Frame2", "QGroupBox", "Convert Options", "", {8, 248, 520, 69}},
        {"ListView1", "QTreeView", "", "", {8, 8, 520, 169}},
        {"Option1",
         "QRadioButton",
         "Convert all VCF files to one XML file",
         "Frame2",
         {16, 20, 292, 15}},
        {"Option2",
         "QRadioButton",
         "Convert each VCF to one XML file",
         "Frame2",
         {16, 43, 227, 15}},
        {"Combo1", "QComboBox", "Contact records", "Frame2", {312, 18, 200, 21}},
        {"Check1", "QCheckBox", "One contact per card", "Frame2", {312, 43, 200, 15}},
        {"PushButton1", "QPushButton", "Add VCF File(s)", "", {8, 183, 256, 27}},
        {"PushButton5", "QPushButton", "Add All VCF File(s) In Folder", "", {272, 183, 256, 27}},
        {"PushButton7", "QPushButton", "Clear List", "", {8, 217, 256, 27}},
        {"PushButton2", "QPushButton", "Start Converting", "", {8, 450, 520, 27}},
        {"ProgressBar1", "QProgressBar", "Progress Bar", "", {8, 485, 520, 27}},
        {"PushButton3", "QPushButton", "Load Sample/Example Files", "", {272, 217, 256, 27}},
        {"Frame5", "QGroupBox", "Save Option", "", {8, 321, 520, 121}},
        {"Option4",
         "QRadioButton",
         "Save results in folder of original file",
         "Frame5",
         {16, 94, 241, 17}},
        {"Option3", "QRadioButton", "Save results to this folder:", "Frame5", {16, 20, 241, 17}},
        {"Frame6", "QGroupBox", "", "Frame5", {32, 34, 456, 54}},
        {"Text1", "QLineEdit", "", "Frame6", {16, 20, 378, 23}},
        {"PushButton9", "QPushButton", "...", "Frame6", {400, 20, 40, 23}},
    };
    Form1& form = Open();
    for (const Control& c : controls) {
        const QWidget* control = Find(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->inherits(c.kind)) << c.name;
        EXPECT_EQ(Caption(control).toStdString(), c.caption) << c.name;
        const QWidget* container = control->parentWidget();
        EXPECT_EQ(container == &form ? std::string() : container->objectName().toStdString(),
                  c.container)
            << c.name;
        EXPECT_EQ(control->geometry(), c.place) << c.name;
    }
}

TEST_F(LayoutTest, TabOrderFollowsTheTable) {
    Open();
    const std::vector<std::string> expected = {
        "ListView1",   "Option1",     "Combo1",      "Option2",     "Check1",
        "PushButton1", "PushButton5", "PushButton7", "PushButton2", "PushButton3",
        "Option4",     "Option3",     "Text1",       "PushButton9"};
    std::vector<std::string> order;
    QWidget* control = Find("ListView1");
    do {
        if ((control->focusPolicy() & Qt::TabFocus) && !control->objectName().isEmpty()) {
            order.push_back(control->objectName().toStdString());
        }
        control = control->nextInFocusChain();
    } while (control != Find("ListView1"));
    EXPECT_EQ(order, expected);
}

TEST_F(LayoutTest, TheWindowIsFixedCentredWhiteAndInArialBold) {
    Form1& form = Open();
    EXPECT_EQ(form.minimumSize(), QSize(536, 520));
    EXPECT_EQ(form.maximumSize(), QSize(536, 520));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form.geometry().center(), form.screen()->availableGeometry().center());

    for (const char* name : {"Form1", "Frame2", "Frame5", "Frame6", "Option1", "Option2", "Option3",
                             "Option4", "Check1", "Combo1"}) {
        const QWidget* control = std::string(name) == "Form1" ? &form : Find(name);
        EXPECT_EQ(control->palette().color(QPalette::Window), QColor(Qt::white)) << name;
    }
    const auto expectFont = [](const QWidget* control, qreal pointSize) {
        EXPECT_EQ(control->font().family(), "Arial") << control->objectName().toStdString();
        EXPECT_EQ(control->font().pointSizeF(), pointSize) << control->objectName().toStdString();
        EXPECT_TRUE(control->font().bold()) << control->objectName().toStdString();
    };
    expectFont(&form, 9);
    expectFont(Find("Option1"), 9);
    for (const char* name : {"PushButton1", "PushButton2", "PushButton3", "PushButton5",
                             "PushButton7", "PushButton9"}) {
        expectFont(Find(name), 11.25);
    }
}

TEST_F(LayoutTest, ScreenReadersHaveANameForEveryControl) {
    Open();
    const std::map<std::string, std::string> names = {
        {"ListView1", "VCF files to convert"},
        {"Text1", "Output folder"},
        {"PushButton9", "Browse for output folder"},
        {"Check1", "One contact per card"},
        {"Combo1", "Output format"},
        {"ProgressBar1", "Progress Bar"},
    };
    for (const auto& [name, spoken] : names) {
        EXPECT_EQ(Find(name.c_str())->accessibleName().toStdString(), spoken) << name;
    }
    // The bar's name follows its text.
    auto* bar = Find<ProgressBar>("ProgressBar1");
    bar->SetText(QStringLiteral("Processing: a.vcf"));
    EXPECT_EQ(bar->accessibleName(), "Processing: a.vcf");
}

TEST_F(LayoutTest, TheBarShowsALongNameOnOneLineElidedInTheMiddle) {
    Open();
    auto* bar = Find<ProgressBar>("ProgressBar1");
    const QString name = QStringLiteral("Processing: ") + QString(200, u'x') +
                         QStringLiteral("\nsecond line ") + QString(200, u'y') +
                         QStringLiteral(".vcf");
    bar->SetText(name);
    EXPECT_EQ(bar->text(), name);
    const QString shown = bar->ShownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Processing: xxx"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("yyy.vcf"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(shown), bar->width());
    bar->SetText(QStringLiteral("Processing: a\rb\tc.vcf"));
    EXPECT_EQ(bar->ShownText(), "Processing: a?b?c.vcf");
}

TEST(OneLineElided, ShortTextsStayAndControlCharactersShowAsQuestionMarks) {
    const QFontMetrics metrics{QFont()};
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"Processing: a.vcf", "Processing: a.vcf"},
        {"a\nb", "a?b"},
        {QString("a") + QChar(0x7f) + QChar(0x85) + "b", "a??b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OneLineElided(c.text, metrics, 1000), c.shown) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace tolvanex
