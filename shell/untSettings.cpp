/*
 * Opens the program's INI settings and saves or restores the values of a form's controls under
 * dotted names built from their object names. Walk visits a container's descendants children
 * first, leaving out controls tagged kSkipTag and folding unnamed or qt_ widgets into their
 * parent's name; SaveControlParams writes each control's ValueOf, LoadControlParams applies stored
 * values through Apply. A value that cannot be converted raises EBadValue, caught per control, so
 * one bad entry becomes a warning and the rest still load.
 */
#include "shell/untSettings.h"

#include "common/RunHandler.h"
#include "common/untBaseForm.h"
#include "platform/FileLimits.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextEdit>

// Each call checks the file before opening it: something that exists but is not a regular file, or
// exceeds the platform's size limit, is renamed to ".bad" (replacing an older one) so QSettings
// starts afresh; otherwise DropSerializedValues may strip entries. Every key through the returned
// object is relative to the group it has already entered.
std::unique_ptr<QSettings> OpenSettings() {
    // A settings file no version of the program wrote (huge, a device, a
    // forged value) is set aside before the reader sees it.
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Vexa/tallytest.ini");
    const QFileInfo fi(file);
    if (fi.exists() && (!fi.isFile() || fi.size() > Platform::kMaxSettingsBytes)) {
        QFile::remove(file + QStringLiteral(".bad"));
        QFile::rename(file, file + QStringLiteral(".bad"));
        qWarning("settings: %s is damaged, kept as .bad and written anew", qUtf8Printable(file));
    } else if (Platform::DropSerializedValues(file)) {
        qWarning("settings: %s held values no version of the program wrote; they were dropped",
                 qUtf8Printable(file));
    }
    auto s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                         QStringLiteral("Vexa"), QStringLiteral("tallytest"));
    s->beginGroup(QStringLiteral("Tests/Tallyport/A4/Param"));
    return s;
}

namespace {
// A control with this ControlTag is left out of the walk together with all its children.
constexpr int kSkipTag = 1000;

// A value that cannot be read as the control's kind.
struct EBadValue {};

// Checking ok keeps a non-numeric text such as "abc" from reading as 0 and silently resetting the
// control.
int ToInt(const QVariant& v) {
    bool ok = false;
    const int i = v.toInt(&ok);
    if (!ok)
        throw EBadValue();
    return i;
}

double ToDouble(const QVariant& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EBadValue();
    return d;
}

// A hand-edited "a, b" reads back as a list: it was that text.
QString ToText(const QVariant& v) {
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (!v.canConvert<QString>())
        throw EBadValue();
    return v.toString();
}

// Only a real bool or the texts true, false, 1 and 0 in any case are accepted; e.g. "yes" raises
// EBadValue rather than reading as false.
bool ToBool(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("0"))
        return false;
    throw EBadValue();
}

QDateTime ToDateTime(const QVariant& v) {
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        throw EBadValue();
    return dt;
}

// A group box of radio buttons is a radio group: its item index is the
// checked one among its radio buttons.
QList<QRadioButton*> RadioItems(const QGroupBox* g) {
    return g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

bool IsReadOnly(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly();
    if (const auto* m = qobject_cast<const QPlainTextEdit*>(w))
        return m->isReadOnly();
    if (const auto* m = qobject_cast<const QTextEdit*>(w))
        return m->isReadOnly();
    return false;
}

bool IsTransparent(const QWidget* w);

// Controls whose insides are Qt's own, never walked into. An unnamed scroll
// area of widgets (the main window's page site) is walked through.
bool IsLeaf(const QWidget* w) {
    // Spin boxes, combo boxes, line edits, sliders and scroll views are not walked into, so their
    // inner widgets never become setting names; only a QScrollArea that is itself unnamed or
    // qt_-named is walked through.
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) ||
           (qobject_cast<const QAbstractScrollArea*>(w) &&
            !(qobject_cast<const QScrollArea*>(w) && IsTransparent(w))) ||
           qobject_cast<const QAbstractSlider*>(w);
}

// The value of a control of a kind that is saved; invalid for the others.
QVariant ValueOf(QWidget* w) {
    // Read-only controls give an invalid value, so they are neither saved nor, since
    // LoadControlParams checks this same result, restored.
    if (IsReadOnly(w))
        return {};
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().left(kMaxSavedText);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText().left(kMaxSavedText);
    if (auto* m = qobject_cast<QTextEdit*>(w))
        return m->toPlainText().left(kMaxSavedText);
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return s->value();
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w))
        return s->value();
    if (auto* d = qobject_cast<QDateTimeEdit*>(w))
        return d->dateTime();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex();
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->isChecked();
    if (auto* r = qobject_cast<QRadioButton*>(w))
        return r->isChecked();
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return s->value();
    // A group box counts only when it has radio buttons as direct children; three buttons with the
    // second checked save 1, none checked saves -1.
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const auto items = RadioItems(g);
        if (items.isEmpty())
            return {};
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isChecked())
                return i;
        return -1;
    }
    return {};
}

// Each branch converts before it sets, so a value that fails conversion throws EBadValue and
// leaves the control as it was.
void Apply(QWidget* w, const QVariant& v) {
    if (IsReadOnly(w))
        return;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(ToText(v));
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(ToText(v));
    else if (auto* m = qobject_cast<QTextEdit*>(w))
        m->setPlainText(ToText(v));
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(ToInt(v));
    else if (auto* s = qobject_cast<QDoubleSpinBox*>(w))
        s->setValue(ToDouble(v));
    else if (auto* d = qobject_cast<QDateTimeEdit*>(w))
        d->setDateTime(ToDateTime(v));
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        const int i = ToInt(v);
        // An index outside the list, e.g. 7 for five items or -1, selects the first item instead
        // of leaving the list without a choice.
        c->setCurrentIndex(i < 0 || i >= c->count() ? 0 : i);
    } else if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setChecked(ToBool(v));
    else if (auto* r = qobject_cast<QRadioButton*>(w))
        r->setChecked(ToBool(v));
    else if (auto* s = qobject_cast<QAbstractSlider*>(w))
        s->setValue(ToInt(v));
    else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const auto items = RadioItems(g);
        const int i = ToInt(v);
        // An index outside the buttons, such as the -1 saved when none was checked, leaves the
        // current choice as it is.
        if (i >= 0 && i < items.size())
            items[i]->setChecked(true);
    }
}

bool IsTransparent(const QWidget* w) {
    const QString name = w->objectName();
    // Widgets that are unnamed or named by Qt with qt_ add no name segment: their children are
    // named as if they sat directly in the nearest named ancestor.
    return name.isEmpty() || name.startsWith(QLatin1String("qt_"));
}

// Calls fn(child, value name) for every control of the walk, children first.
template <typename Fn> void Walk(const QString& prefix, QWidget* container, Fn&& fn) {
    // E.g. prefix "P" with group box "gb" holding line edit "ed" calls fn for "P.gb.ed" first,
    // then for "P.gb".
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (ControlTag(child) == kSkipTag)
            continue;
        // A transparent leaf, such as an unnamed line edit, has no name to store under and is
        // dropped.
        if (IsTransparent(child)) {
            if (!IsLeaf(child))
                Walk(prefix, child, fn);
            continue;
        }
        const QString name = prefix + QLatin1Char('.') + child->objectName();
        if (!IsLeaf(child))
            Walk(name, child, fn);
        fn(child, name);
    }
}

// A stored value as a warning shows it: a damaged file may hold megabytes.
QString Shown(const QString& text) {
    constexpr qsizetype kShown = 80;
    return text.size() <= kShown
               ? text
               : QStringLiteral("%1... (%2 characters)").arg(text.left(kShown)).arg(text.size());
}

} // namespace

// Climbs parent widgets up to container, skipping transparent ones, to give the same name Walk
// gives; e.g. prefix "P" and "ed" inside "gb" yield "P.gb.ed".
QString ControlParamName(const QString& prefix, QWidget* container, QWidget* control) {
    QStringList names;
    for (QWidget* w = control; w && w != container; w = w->parentWidget())
        if (!IsTransparent(w))
            names.prepend(w->objectName());
    names.prepend(prefix);
    return names.join(QLatin1Char('.'));
}

void SaveControlParams(const QString& prefix, QWidget* container, QSettings& key) {
    Walk(prefix, container, [&](QWidget* w, const QString& name) {
        const QVariant v = ValueOf(w);
        // Controls of kinds that are not saved yield an invalid value and create no key.
        if (v.isValid())
            key.setValue(name, v);
    });
}

void LoadControlParams(const QString& prefix, QWidget* container, QSettings& key) {
    Walk(prefix, container, [&](QWidget* w, const QString& name) {
        // A key missing from the file leaves the control at its current value instead of resetting
        // it.
        if (!ValueOf(w).isValid() || !key.contains(name))
            return;
        const QVariant v = key.value(name);
        try {
            Apply(w, v);
        } catch (const EBadValue&) {
            qWarning("settings: %s: the value %s cannot be read", qUtf8Printable(name),
                     qUtf8Printable(Shown(v.toString())));
        } catch (const std::exception& e) {
            // A control's own handler refused the value.
            qWarning("settings: %s: %s", qUtf8Printable(name), qUtf8Printable(Shown(ErrorText(e))));
        }
    });
}
