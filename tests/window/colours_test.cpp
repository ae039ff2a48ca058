#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <cmath>
#include <map>

#include "scoped_button_face.h"
#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::ReadBytes;
using testing::WindowTest;
using testing::WriteBytes;

// A dark colour scheme as desktops set one (Fusion's dark palette, qt6ct's "darker"): light
// text on dark backgrounds.
QPalette DarkPalette() {
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2a, 0x2a, 0x2a);
    const QColor light(0xee, 0xee, 0xee);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::WindowText, light);
        dark.setColor(group, QPalette::ButtonText, light);
        dark.setColor(group, QPalette::Text, light);
        dark.setColor(group, QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    dark.setColor(QPalette::Disabled, QPalette::Window, window);
    dark.setColor(QPalette::Disabled, QPalette::Button, window);
    dark.setColor(QPalette::Disabled, QPalette::Base, window);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return dark;
}

double Luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double Contrast(const QColor& a, const QColor& b) {
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// How well the text in an area of the picture stands out: the strongest contrast between a
// pixel of the area and the area's most common colour, its background.
double TextContrast(const QImage& picture, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[picture.pixel(x, y)];
        }
    }
    const QColor background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    double strongest = 1;
    for (const auto& [pixel, count] : counts) {
        strongest = std::max(strongest, Contrast(QColor::fromRgb(pixel), background));
    }
    return strongest;
}

class ColoursTest : public WindowTest {
  protected:
    // The area where the control draws its caption, in its own coordinates.
    static QRect CaptionArea(const QWidget& control) {
        const QStyle& style = *control.style();
        const QRect whole = control.rect();
        if (qobject_cast<const QRadioButton*>(&control) != nullptr) {
            return whole.adjusted(style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                                      style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
                                  0, 0, 0);
        }
        if (qobject_cast<const QCheckBox*>(&control) != nullptr) {
            return whole.adjusted(style.pixelMetric(QStyle::PM_IndicatorWidth) +
                                      style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                                  0, 0, 0);
        }
        if (qobject_cast<const QGroupBox*>(&control) != nullptr) {
            // The title, above the first control inside.
            return QRect(0, 0, whole.width(), control.fontMetrics().height());
        }
        return whole.adjusted(4, 4, -4, -4);
    }

    // Every caption of the window: its name and how well it stands out.
    std::map<std::string, double> Captions() const {
        std::map<std::string, double> contrasts;
        for (const char* name :
             {"Frame2", "Frame5", "Option1", "Option2", "Option3", "Option4", "Check1", "Combo1",
              "PushButton1", "PushButton2", "PushButton3", "PushButton5", "PushButton7",
              "PushButton9", "ProgressBar1", "Text1"}) {
            QWidget* control = Find(name);
            contrasts[name] = TextContrast(control->grab().toImage(), CaptionArea(*control));
        }
        auto* list = Find<QTreeView>("ListView1");
        const QRect row = list->visualRect(list->model()->index(0, 0));
        contrasts["ListView1 row"] = TextContrast(list->viewport()->grab().toImage(), row);
        contrasts["ListView1 header"] =
            TextContrast(list->header()->grab().toImage(), list->header()->rect());
        return contrasts;
    }
};

TEST_F(ColoursTest, EveryCaptionStandsOutFromItsBackgroundOnAnyPalette) {
    const QPalette saved = QApplication::palette();
    struct Case {
        const char* name;
        QPalette palette;
        bool skin;
    };
    const Case cases[] = {
        {"light", saved, false},
        {"dark", DarkPalette(), false},
        {"dark with the skin", DarkPalette(), true},
    };
    for (const Case& c : cases) {
        const testing::ScopedButtonFace restore(saved.color(QPalette::Button));
        QApplication::setPalette(c.palette);
        std::filesystem::remove_all(folder / "program");
        if (c.skin) {
            WriteBytes(folder / "program/x/o.cjs", ReadBytes(TOLVANEX_TEST_SKIN));
        }
        Open();
        window->FileList().Add("/home/ann/Contacts/ann.vcf");
        // xCard chosen disables Check1, whose caption must still be readable.
        Choose("xCard (RFC 6351)");
        for (const auto& [control, contrast] : Captions()) {
            EXPECT_GE(contrast, 3.0) << c.name << ": " << control;
        }
        // The window itself keeps its colours: white, or the skin's button face.
        EXPECT_EQ(window->palette().color(QPalette::Window),
                  c.skin ? c.palette.color(QPalette::Button) : QColor(Qt::white))
            << c.name;
        window.reset();
    }
}

TEST_F(ColoursTest, ControlsWithTheirOwnBackgroundFollowAColourChangeWhileTheProgramRuns) {
    const QPalette saved = QApplication::palette();
    const testing::ScopedButtonFace restore(saved.color(QPalette::Button));
    Open();
    window->FileList().Add("/home/ann/Contacts/ann.vcf");
    // Qt tells the controls of a running program only.
    QTimer::singleShot(0, [this] {
        QApplication::setPalette(DarkPalette());
        QCoreApplication::processEvents();
        for (const auto& [control, contrast] : Captions()) {
            EXPECT_GE(contrast, 3.0) << control;
        }
        EXPECT_EQ(Find("ListView1")->palette().color(QPalette::Base),
                  DarkPalette().color(QPalette::Base));
        EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::white));
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace tolvanex
