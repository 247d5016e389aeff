#pragma once
// The login window's own controls: the rows of the account drop-down with a
// delete button, the password field with a button inside it, and the panel
// that plays the logging-in animation behind the window's other controls.
#include <QLineEdit>
#include <QModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>
#include <vector>

class QPushButton;
class QTimer;

class CYnLoginNameItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnLoginNameItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawDeleteButton(QPainter* painter, const QRect& rect, int state) const;

    // The delete band of a row: 17 pixels wide, ending 5 pixels before the
    // row's right edge.
    static QRect buttonRect(const QRect& row);

    QModelIndex touchedIndex() const { return m_index; }
    int buttonState() const { return m_state; }

signals:
    void signalDeleteItem(QModelIndex index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QPersistentModelIndex m_index;
    int m_state = 0;  // 0 normal, 1 hover, 2 pressed
};

class CYnLoginControlPassowrdEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CYnLoginControlPassowrdEdit(QWidget* parent = nullptr);

    void setButtonText(const QString& text);
    QPushButton* button() const { return m_button; }

signals:
    void signalButtonClick();
    void signalReturnClick();

protected:
    void keyPressEvent(QKeyEvent* ev) override;

private:
    QPushButton* m_button;
};

class CYnLoginControlLoging : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFrameCount = 71;
    static constexpr int kFrameMs = 40;

    explicit CYnLoginControlLoging(QWidget* parent = nullptr);

    void start();
    void stop();
    int currentFrame() const { return m_frame; }
    bool isRunning() const;
    // The next frame, as the frame timer does it.
    void nextFrame();
    // Every frame, decoded.
    const std::vector<QPixmap>& frames() const;

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    // Frame k (1-based), decoded on its first use and kept.
    const QPixmap& frame(int k) const;

    int m_frame = 1;
    QTimer* m_timer;
    mutable std::vector<QPixmap> m_frames;
};
