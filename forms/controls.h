// Controls with the behaviour of the classic form library's labels and buttons.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace forms {

// The classic system colours, as a Windows desktop paints them.
namespace colors {
inline constexpr QRgb BtnFace = 0xFFF0F0F0;
inline constexpr QRgb WindowText = 0xFF000000;
inline constexpr QRgb Black = 0xFF000000;
inline constexpr QRgb Maroon = 0xFF800000;
inline constexpr QRgb Navy = 0xFF000080;
inline constexpr QRgb Red = 0xFFFF0000;
inline constexpr QRgb Teal = 0xFF008080;
} // namespace colors

enum FontStyle { Regular = 0, Bold = 1, Underline = 2 };

// The forms' face at a character height in (device-independent) pixels.
// "MS Sans Serif" where it exists; otherwise Liberation Sans, which has
// Cyrillic and is close to it in width, so long captions still fit. A build
// that carries Liberation Sans (Windows) uses it first.
QFont formFont(int pixelHeight, int style = Regular);
QStringList formFontFamilies();

// Sets a widget's text colour.
void setTextColor(QWidget *widget, QRgb color);

// A label as a form's design lays it out.
struct LabelDesign
{
    const char *name;
    int left, top, width, height;
    const char16_t *caption;
    int fontHeight;
    int fontStyle;
    QRgb color;
    int alignment; // Qt::Alignment, horizontal part; text always starts at the top
    bool autoSize;
    bool wordWrap;
};

class TLabel;
TLabel *makeLabel(QWidget *parent, const LabelDesign &design);

// A static text. With autoSize on (the default) it takes the size of its
// caption, keeping its top left corner; with word wrap it keeps its width.
class TLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent);

    void setCaption(const QString &caption);
    QString caption() const { return text(); }

    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }
    void setWordWrapOn(bool on);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitToCaption();

    bool m_autoSize = true;
};

// What the two kinds of button share: a caption.
class CaptionButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CaptionButton(QWidget *parent, Qt::FocusPolicy focus);

    void setCaption(const QString &caption) { setText(caption); }
    QString caption() const { return text(); }
};

// A push button: takes the focus, reachable by the keyboard.
class TButton : public CaptionButton
{
    Q_OBJECT
public:
    explicit TButton(QWidget *parent) : CaptionButton(parent, Qt::StrongFocus) { }
};

// A speed button: works with the mouse only and never takes the focus.
class TSpeedButton : public CaptionButton
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent) : CaptionButton(parent, Qt::NoFocus) { }
};

} // namespace forms
