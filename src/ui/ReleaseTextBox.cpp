/*
 * Lays a read-only ANSI screen over a plain text box and supplies the box's info line and context
 * menu. setSource() stores the text and decides whether the screen shows; showScreen() is the one
 * place that switches it, keeps the box's read-only state in step and emits infoChanged(), on
 * which the owner can read infoLine() again. Menu choices leave as signals, while the checked
 * states come from the owner's callbacks each time a menu is built. The event filter keeps the
 * screen's size and font equal to the box's.
 */
#include "ui/ReleaseTextBox.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>

#include "core/TextPicture.h"
#include "ui/TextScreenView.h"

namespace quarrow {

// The box is this object's parent, so both go together and box_ needs no check for null.
ReleaseTextBox::ReleaseTextBox(QPlainTextEdit* box, TextKind kind)
    : QObject(box), box_(box), kind_(kind), view_(new TextScreenView(box)) {
    view_->setFont(box->font());
    view_->hide();
    box->installEventFilter(this);
    // Mouse events of a scroll area arrive at its viewport, so the double-click is watched for
    // there and not on the view itself.
    view_->viewport()->installEventFilter(this);
    for (QWidget* widget : {static_cast<QWidget*>(box), static_cast<QWidget*>(view_)}) {
        // Neither widget opens a menu of its own; both requests come to showMenu(), which learns
        // from widget where the click was.
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget](const QPoint& pos) { showMenu(widget, pos); });
    }
}

// source_ is stored first because showScreen() emits infoChanged(), and a listener that calls
// infoLine() must find the new text. A text without ANSI leaves the old screen content in place,
// hidden.
void ReleaseTextBox::setSource(const ReleaseText& source) {
    source_ = source;
    if (source.ansi) view_->setScreen(ScreenOf(source));
    showScreen(source.ansi);
}

bool ReleaseTextBox::showsScreen() const {
    // isHidden() tells whether the screen itself was hidden. isVisible() would also be false while
    // a parent, such as a tab page, is not shown.
    return !view_->isHidden();
}

void ReleaseTextBox::editPlainText() {
    showScreen(false);
    box_->setFocus();
}

void ReleaseTextBox::showScreen(bool shown) {
    // Keys must not edit the text hidden under the screen.
    box_->setReadOnly(shown);
    if (shown) {
        // The event filter follows resizes only while the screen shows, so a box resized in the
        // meantime is caught up with here.
        view_->setGeometry(box_->rect());
        view_->show();
        view_->raise();
        // Focus moves to the screen only if the box had it; loading a text must not take the
        // keyboard from another widget.
        if (box_->hasFocus()) view_->setFocus();
    } else {
        view_->hide();
    }
    emit infoChanged();
}

// Collects the facts that apply and joins them, so a text with nothing special gives an empty
// line.
QString ReleaseTextBox::infoLine() const {
    if (source_.isNull()) return {};
    QStringList parts;
    if (source_.ansi)
        parts << (showsScreen() ? QStringLiteral("ANSI (read-only)") : QStringLiteral("ANSI as plain text"));
    // Plain CP437 is the expected case and is not mentioned. Another code page or a double
    // encoding is labelled even when the encoding itself is Cp437.
    if (source_.encoding.encoding != TextEncoding::Cp437 || source_.encoding.codePage != 437 ||
        source_.encoding.doubleEncoded)
        parts << EncodingLabel(source_);
    if (source_.sauce) parts << SauceLine(*source_.sauce);
    if (source_.sauce) {
        const QString note = PictureFontFor(source_.sauce->fontName).note;
        if (!note.isEmpty()) parts << note;
    }
    const QStringList entries = kind_ == TextKind::Nfo && nfoEntries ? nfoEntries() : QStringList();
    if (entries.size() > 1) {
        // Positions count from 1 for the reader: the first of three entries has index 0 and shows
        // as "NFO 1 of 3".
        const qsizetype at = shownNfo ? entries.indexOf(shownNfo()) : -1;
        parts << QStringLiteral("NFO %1 of %2: right-click for the others").arg(at + 1).arg(entries.size());
    }
    return parts.join(QStringLiteral("  ·  "));
}

QString ReleaseTextBox::infoToolTip() const {
    if (!source_.sauce || source_.sauce->comments.isEmpty()) return {};
    return source_.sauce->comments.join(QLatin1Char('\n'));
}

// Built anew for each request, so the checks show the state of that moment. The box contributes
// its standard editing commands; the screen starts from an empty menu, which then needs no
// separator on top.
QMenu* ReleaseTextBox::createContextMenu(QWidget* on) {
    QMenu* menu = on == box_ ? box_->createStandardContextMenu() : new QMenu(on);
    menu->setObjectName(QStringLiteral("ReleaseTextMenu"));
    if (!menu->isEmpty()) menu->addSeparator();
    if (source_.ansi) {
        if (showsScreen())
            menu->addAction(kind_ == TextKind::Description ? QStringLiteral("Edit Plain Text")
                                                           : QStringLiteral("Show Plain Text"),
                            this, &ReleaseTextBox::editPlainText);
        else
            menu->addAction(QStringLiteral("Show ANSI"), this, [this] { showScreen(true); });
    }
    QMenu* encodings = menu->addMenu(QStringLiteral("Character Set"));
    encodings->setObjectName(QStringLiteral("CharacterSetMenu"));
    auto* group = new QActionGroup(encodings);
    // A callback the owner has not set counts as Auto.
    const EncodingChoice current = currentEncoding ? currentEncoding() : EncodingChoice::Auto;
    const std::pair<const char*, EncodingChoice> choices[] = {
        {"Auto", EncodingChoice::Auto},
        {"CP437", EncodingChoice::Cp437},
        {"UTF-8", EncodingChoice::Utf8},
        {"Latin-1", EncodingChoice::Latin1},
    };
    for (const auto& [label, choice] : choices) {
        QAction* action = encodings->addAction(QString::fromLatin1(label));
        action->setCheckable(true);
        action->setChecked(choice == current);
        group->addAction(action);
        // triggered comes from the user's click and not from setChecked() above, so building the
        // menu emits nothing. choice is a structured binding, hence the capture by initializer,
        // which also copies it.
        connect(action, &QAction::triggered, this, [this, choice = choice] { emit encodingChosen(choice); });
    }
    if (currentNamePage) {
        QMenu* names = menu->addMenu(QStringLiteral("Entry Names"));
        names->setObjectName(QStringLiteral("EntryNamesMenu"));
        auto* pages = new QActionGroup(names);
        const NameCodePage now = currentNamePage();
        for (const NameCodePage page : {NameCodePage::Cp437, NameCodePage::Cp850, NameCodePage::Cp866,
                                        NameCodePage::Cp932, NameCodePage::Latin1}) {
            QAction* action = names->addAction(NameCodePageName(page));
            action->setCheckable(true);
            action->setChecked(page == now);
            pages->addAction(action);
            connect(action, &QAction::triggered, this, [this, page] { emit namePageChosen(page); });
        }
    }
    const QStringList entries = kind_ == TextKind::Nfo && nfoEntries ? nfoEntries() : QStringList();
    if (entries.size() > 1) {
        QMenu* others = menu->addMenu(QStringLiteral("Other NFOs"));
        others->setObjectName(QStringLiteral("OtherNfosMenu"));
        auto* nfoGroup = new QActionGroup(others);
        const QString shown = shownNfo ? shownNfo() : QString();
        for (const QString& entry : entries) {
            QAction* action = others->addAction(entry);
            action->setCheckable(true);
            action->setChecked(entry == shown);
            nfoGroup->addAction(action);
            // entry is captured by value because the list is gone by the time the user clicks.
            connect(action, &QAction::triggered, this, [this, entry] { emit nfoChosen(entry); });
        }
    }
    if (kind_ == TextKind::Description) {
        QAction* draft = menu->addAction(QStringLiteral("Draft Description"), this, &ReleaseTextBox::draftRequested);
        draft->setObjectName(QStringLiteral("MnuDraftDescription"));
        draft->setToolTip(QStringLiteral("A file_id.diz drafted from the NFO, for an archive without one"));
        // Not under the ANSI screen, whose text is not the box's to change.
        draft->setEnabled(!box_->isReadOnly());
    }
    menu->addAction(QStringLiteral("Save as PNG..."), this, &ReleaseTextBox::savePictureRequested);
    addTextSettings(menu);
    if (!zoomActions.isEmpty()) {
        menu->addSeparator();
        menu->addActions(zoomActions);
    }
    if (extendMenu && on == box_) {
        menu->addSeparator();
        extendMenu(menu);
    }
    return menu;
}

// Each action sends a whole TextSettings: the values read here with one field changed. With scale
// 2 and blink on, choosing 3× emits scale 3 with blink still on.
void ReleaseTextBox::addTextSettings(QMenu* menu) {
    const TextSettings now = currentTextSettings ? currentTextSettings() : TextSettings{};
    // The member pointer lets one helper serve the three on/off settings. setChecked() precedes
    // the connect because toggled, unlike triggered, also fires for changes made in code.
    const auto toggle = [this, menu, now](const QString& caption, const char* name, bool TextSettings::*field) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(now.*field);
        connect(action, &QAction::toggled, this, [this, now, field](bool on) {
            TextSettings changed = now;
            changed.*field = on;
            emit textSettingsChosen(changed);
        });
    };
    QMenu* pictures = menu->addMenu(QStringLiteral("Picture Scale"));
    pictures->setObjectName(QStringLiteral("PictureScaleMenu"));
    auto* group = new QActionGroup(pictures);
    // The dialog of Save as PNG sets up to 8: a scale set there is shown too.
    QList<int> scales = {1, 2, 3, 4};
    // Without this no entry would be checked for a larger scale: 6 gives the entries 1, 2, 3, 4
    // and 6.
    if (!scales.contains(now.scale)) scales << now.scale;
    for (int scale : scales) {
        QAction* action = pictures->addAction(QStringLiteral("%1×").arg(scale));
        action->setCheckable(true);
        action->setChecked(now.scale == scale);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, now, scale] {
            TextSettings changed = now;
            changed.scale = scale;
            emit textSettingsChosen(changed);
        });
    }
    toggle(QStringLiteral("Transparent Background in Pictures"), "TransparentPictures",
           &TextSettings::transparent);
    toggle(QStringLiteral("DOS Aspect Ratio"), "DosAspect", &TextSettings::dosAspect);
    toggle(QStringLiteral("Blink without iCE Colours"), "BlinkText", &TextSettings::blink);
}

void ReleaseTextBox::showMenu(QWidget* on, const QPoint& pos) {
    QMenu* menu = createContextMenu(on);
    // popup() returns at once, so the menu cannot be deleted here and frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(on->mapToGlobal(pos));
}

// Resize and font changes are only observed and still reach the box.
bool ReleaseTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_) {
        if (event->type() == QEvent::Resize && showsScreen()) view_->setGeometry(box_->rect());
        // A zoomed box draws its art at the same size.
        if (event->type() == QEvent::FontChange) view_->setFont(box_->font());
    } else if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on the screen uncovers the plain text as the menu command does. It is
        // consumed, so the view does not act on it as well.
        editPlainText();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quarrow
