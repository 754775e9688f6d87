// Bibliant - personal reference manager.
// The colour chooser.
#include "ui/colour_dialog.h"

#include "ui/qt_text.h"

#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>

namespace vellox::ui {
namespace {

// Qt's colour dialog leaves some of its controls without a name for assistive technology:
// each takes the text of the label that stands for it, the two colour fields a name of their
// own.
void NameControls(QColorDialog& dialog) {
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (!buddy) {
            continue;
        }
        QString name = label->text();
        name.remove(u'&');
        name.remove(u':');
        name = name.trimmed();
        if (buddy->accessibleName().isEmpty()) {
            buddy->setAccessibleName(name);
        }
        for (QLineEdit* inner : buddy->findChildren<QLineEdit*>()) {
            if (inner->accessibleName().isEmpty()) {
                inner->setAccessibleName(name);
            }
        }
    }
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (child->focusPolicy() == Qt::NoFocus || !child->accessibleName().isEmpty()) {
            continue;
        }
        const QString kind = QString::fromLatin1(child->metaObject()->className());
        if (kind == QStringLiteral("QtPrivate::QColorPicker")) {
            child->setAccessibleName(QObject::tr("Hue and saturation"));
        } else if (kind == QStringLiteral("QtPrivate::QColorLuminancePicker")) {
            child->setAccessibleName(QObject::tr("Brightness"));
        }
    }
}

} // namespace

QColor ToQColor(uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor& colour) {
    return ToCoreColour(static_cast<unsigned>(colour.red()), static_cast<unsigned>(colour.green()),
                        static_cast<unsigned>(colour.blue()));
}

std::optional<uint32_t> RunColourDialog(uint32_t initial, std::array<uint32_t, 16>& customColours,
                                        QWidget* parent) {
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i) {
        QColorDialog::setCustomColor(i, ToQColor(customColours[static_cast<size_t>(i)]));
    }
    QColorDialog dialog(ToQColor(initial), parent);
    dialog.setObjectName(QStringLiteral("ColourDialog"));
    // Qt's own dialog, so the custom colours are the ones it shows on every desktop.
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    NameControls(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i) {
        customColours[static_cast<size_t>(i)] = FromQColor(QColorDialog::customColor(i));
    }
    if (!accepted) {
        return std::nullopt;
    }
    return FromQColor(dialog.selectedColor());
}

} // namespace vellox::ui
