#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A QLabel with its own size, weight and colour. They go into the label's
// style sheet because the application's sheet sets one font size on every
// widget, which would override setFont().
QLabel *makeStyledLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color,
                        QWidget *parent);
