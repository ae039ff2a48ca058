#pragma once

#include <QColor>
#include <QPalette>
#include <initializer_list>

class QWidget;

namespace tolvanex {

// Gives the control a background colour of its own and pins the colours drawn on it: the
// text colours that captions, option labels and frame titles use (window text, button text,
// text), and the base of the option buttons' and check boxes' indicators. So its captions
// stay readable whatever the palette or style. Disabled text lies halfway between the two.
void PinBackground(QWidget& control, const QColor& background, const QColor& text);

// Gives the control the application's own base and text colours, and the other roles given,
// so colours pinned on the controls around it do not reach it: a text box, a list or a push
// button keeps the background it draws itself and the text colours that go with it.
void KeepSystemColours(QWidget& control, std::initializer_list<QPalette::ColorRole> alsoRoles = {});

}  // namespace tolvanex
