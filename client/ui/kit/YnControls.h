/*
 * Declares widgets that report user actions through signals and leave the consequences to their
 * owner. The views hand out the index of the item concerned, and the label offers edited text
 * without adopting it. Child widgets belong to their Qt parents, so the raw pointers held here are
 * not deleted by hand. Subclasses of the views add their tooltips through a virtual hook that the
 * shared event filter calls.
 */
#pragma once
// Small reusable controls: the cropping label with in-place editing, the
// list and tree views all lists derive from, the styled pop-up menu, the
// search edit, the volume slider pop-up and a three-state icon button.
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QModelIndex>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "YnDragWidget.h"

class QSlider;

// A label that crops its text to its width and can be edited in place. setText() and text() hide
// QLabel's functions of the same name, which are not virtual: through a QLabel pointer, one would
// read the cropped text and write past m_text.
class CYnControlLabelCropping : public QLabel
{
    Q_OBJECT
public:
    explicit CYnControlLabelCropping(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setPlaceholderText(const QString& text);
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    bool isEditing() const { return m_editing; }
    // Takes effect with the next setText() or resize; the text on display is not cropped anew.
    void setElideMode(int mode) { m_elideMode = mode; }
    void setMaxLength(int n);
    QLineEdit* editor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void startEdit();
    void stopEdit();

signals:
    // Sent only if the edit changed the text. The label still shows the old text afterwards, until
    // the owner accepts the new one with setText().
    void editFinished(QString newText);
    // Follows the end of an edit whether or not the text changed, and comes after editFinished()
    // if that is sent.
    void editRemoved();
    void clicked();

public slots:
    void minimizeMaximumWidth();
    void onEditingFinished();

protected:
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    void updateElided();
    void updatePlaceholder();

    class LineEdit;
    QString m_placeholder;
    QString m_text;
    LineEdit* m_editor = nullptr;
    // Guards the end of an edit, as the line edit can report one edit as finished more than once.
    bool m_editing = false;
    bool m_editable = false;
    int m_elideMode = Qt::ElideRight;
};

class CYnControlListView : public QListView
{
    Q_OBJECT
public:
    explicit CYnControlListView(QWidget* parent = nullptr);
    bool isPaintEnabled() const { return m_paintEnabled; }
    void setPaintEnabled(bool on) { m_paintEnabled = on; }

signals:
    void signalOpen(QModelIndex index);
    void signalMenu(QModelIndex index);

protected:
    // Called only for a valid item, with the position in screen coordinates. The default does
    // nothing, so a subclass that wants a tooltip must show it here.
    virtual void showItemToolTip(QPoint globalPos, QModelIndex index);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseDoubleClickEvent(QMouseEvent* ev) override;

private:
    bool m_paintEnabled = true;
};

class CYnControlTreeView : public QTreeView
{
    Q_OBJECT
public:
    // A row whose data under this role is true opens on double click even
    // though it is a top-level row.
    static constexpr int kOpenableRole = Qt::UserRole + 17;

    CYnControlTreeView(QWidget* parent = nullptr, bool groupHeader = false, bool clickToExpand = false);
    bool isPaintEnabled() const { return m_paintEnabled; }
    void setPaintEnabled(bool on) { m_paintEnabled = on; }
    void updateGroupHeader();
    // Null unless the constructor was asked for a group header.
    QPushButton* groupHeader() const { return m_header; }

signals:
    void signalOpen(QModelIndex index);
    void signalMenu(QModelIndex index);

protected:
    virtual void showItemToolTip(QPoint globalPos, QModelIndex index);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseDoubleClickEvent(QMouseEvent* ev) override;

private:
    bool m_paintEnabled = true;
    bool m_clickToExpand = false;
    QPushButton* m_header = nullptr;
    // Persistent, so it follows the group's row when rows are inserted or removed above it, and
    // turns invalid if the row goes; the header's click handler tests for that.
    QPersistentModelIndex m_group;
};

class CYnCustomMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CYnCustomMenu(QWidget* parent = nullptr);
    CYnCustomMenu(const QString& title, QWidget* parent = nullptr);

    CYnCustomMenu* addCustomMenu(const QString& title);
    CYnCustomMenu* addCustomMenu(const QString& title, const QIcon& icon);

protected:
    bool event(QEvent* ev) override;

private:
    void init();
};

class CYnControlEditSearch : public QLineEdit
{
    Q_OBJECT
public:
    explicit CYnControlEditSearch(QWidget* parent = nullptr);
    QPushButton* clearButton() const { return m_clear; }

signals:
    // Sent only when the edit is empty as it loses the focus.
    void signalLostFocus();

protected:
    void keyPressEvent(QKeyEvent* ev) override;
    void focusOutEvent(QFocusEvent* ev) override;

private:
    QPushButton* m_clear = nullptr;
};

// Builds the pop-up's content. The slider is null until setupUi() has run and then belongs to the
// form, not to this object.
class CYnControlSliderUi
{
public:
    void setupUi(QWidget* form);
    QSlider* slider = nullptr;
};

class CYnControlSlider : public CYNWidget
{
    Q_OBJECT
public:
    explicit CYnControlSlider(QWidget* parent = nullptr);
    ~CYnControlSlider() override;

    void popupAt(const QPoint& point);
    void startHideTimer();
    void setValue(int value);
    QSlider* slider() const { return m_ui->slider; }
    QTimer* hideTimer() { return &m_timer; }

    // Whether the cursor is over the pop-up; a test may replace it.
    std::function<bool()> cursorInside;

signals:
    void signalValueChange(int value);

protected:
    void leaveEvent(QEvent* ev) override;
    void showEvent(QShowEvent* ev) override;

private:
    std::unique_ptr<CYnControlSliderUi> m_ui;
    QTimer m_timer;
};

class CYnControlButtonIcon : public QPushButton
{
    Q_OBJECT
public:
    explicit CYnControlButtonIcon(QWidget* parent = nullptr);
    void setIcons(const QString& normal, const QString& hover, const QString& pressed);

protected:
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;

private:
    // Empty until setIcons() is called; the mouse handlers switch between them without testing.
    QIcon m_normal, m_hover, m_pressed;
};
