#include "controls.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>

namespace forms {

namespace {

// The faces a build carries in its resources (the Windows build: there
// "MS Sans Serif" is a bitmap face that Qt draws at sizes of its own, not
// the ones the layout was measured with).
bool loadCarriedFonts()
{
    bool loaded = false;
    for (const char *face :
         {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
        const QString path = QString::fromLatin1(face);
        loaded = (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) || loaded;
    }
    return loaded;
}

} // namespace

QStringList formFontFamilies()
{
    static const bool carried = loadCarriedFonts();
    if (carried) {
        return {QStringLiteral("Liberation Sans"), QStringLiteral("MS Sans Serif"),
                QStringLiteral("Arial")};
    }
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
            QStringLiteral("Arial")};
}

QFont formFont(int pixelHeight, int style)
{
    QFont font;
    font.setFamilies(formFontFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(style & Bold);
    font.setUnderline(style & Underline);
    return font;
}

void setTextColor(QWidget *widget, QRgb color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(color));
    palette.setColor(QPalette::ButtonText, QColor::fromRgb(color));
    widget->setPalette(palette);
}

TLabel *makeLabel(QWidget *parent, const LabelDesign &design)
{
    auto *label = new TLabel(parent);
    label->setObjectName(QLatin1String(design.name));
    label->setAutoSize(false);
    label->setGeometry(design.left, design.top, design.width, design.height);
    label->setAlignment(Qt::Alignment(design.alignment) | Qt::AlignTop);
    label->setFont(formFont(design.fontHeight, design.fontStyle));
    setTextColor(label, design.color);
    label->setWordWrap(design.wordWrap);
    label->setCaption(QString::fromUtf16(design.caption));
    label->setAutoSize(design.autoSize);
    return label;
}

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
}

void TLabel::setCaption(const QString &caption)
{
    setText(caption);
    fitToCaption();
}

void TLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    fitToCaption();
}

void TLabel::setWordWrapOn(bool on)
{
    setWordWrap(on);
    fitToCaption();
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitToCaption();
    }
}

void TLabel::fitToCaption()
{
    if (!m_autoSize) {
        return;
    }
    if (wordWrap()) {
        // A wrapping label keeps its width and grows downwards.
        resize(width(), heightForWidth(width()));
    } else {
        resize(sizeHint());
    }
}

CaptionButton::CaptionButton(QWidget *parent, Qt::FocusPolicy focus) : QPushButton(parent)
{
    setFocusPolicy(focus);
    // Enter is the dialog keys' job, not a default button's.
    setAutoDefault(false);
}

} // namespace forms
