#pragma once

#include <QList>
#include <QObject>
#include <functional>

#include "core/NameEncoding.h"
#include "core/ReleaseText.h"
#include "core/TextSettings.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QPoint;

namespace quarrow {

class TextScreenView;

// What the description and NFO boxes add to a plain text box for release texts: ANSI art
// drawn over the box as a read-only screen (editing edits the plain text beneath), the line
// of facts about the text (character set, SAUCE record) and the preview's context menu with
// the character set of the archive's texts and "Save as PNG...".
class ReleaseTextBox : public QObject {
    Q_OBJECT
public:
    ReleaseTextBox(QPlainTextEdit* box, TextKind kind);

    // The text as read, after the box got its text; a null source clears the screen.
    void setSource(const ReleaseText& source);
    const ReleaseText& source() const { return source_; }
    // Whether the ANSI screen covers the box.
    bool showsScreen() const;
    TextScreenView* screenView() const { return view_; }
    // The plain text beneath the screen, for editing.
    void editPlainText();
    // "ANSI · UTF-8 · Title: ... · NFO 1 of 3": what the box's text is, empty for plain CP437
    // without SAUCE and other NFOs.
    QString infoLine() const;
    // The SAUCE record's comment lines, for the info line's tooltip.
    QString infoToolTip() const;

    // The context menu shown at a point of the box or of the screen: the box's own editing
    // commands, then ours. The caller owns it.
    QMenu* createContextMenu(QWidget* on);

    // The character set the archive's texts are read in now (checked in the menu).
    std::function<EncodingChoice()> currentEncoding;
    // The code page the archive's entry names are read in now (checked in the menu); without
    // it the menu has no Entry Names.
    std::function<NameCodePage()> currentNamePage;
    // The viewed archive's possible NFOs, best first, and the one shown (NFO box only).
    std::function<QStringList()> nfoEntries;
    std::function<QString()> shownNfo;
    // How texts are shown and drawn now (blink, aspect, the pictures' background and scale).
    std::function<TextSettings()> currentTextSettings;
    // Commands of the box's owner, added to the menu of the box itself.
    std::function<void(QMenu*)> extendMenu;
    // The window's zoom commands, in the menu of the box and of the screen.
    QList<QAction*> zoomActions;

signals:
    void encodingChosen(EncodingChoice choice);
    void namePageChosen(NameCodePage page);
    void savePictureRequested();
    void nfoChosen(const QString& entry);
    // "Draft Description" (description box only).
    void draftRequested();
    void textSettingsChosen(const quarrow::TextSettings& settings);
    // The info line or the screen changed.
    void infoChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu(QWidget* on, const QPoint& pos);
    void addTextSettings(QMenu* menu);
    void showScreen(bool shown);

    QPlainTextEdit* box_;
    TextKind kind_;
    TextScreenView* view_;
    ReleaseText source_;
};

}  // namespace quarrow
