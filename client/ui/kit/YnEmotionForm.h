/*
 * Declares the picker window, the cell it is filled with and the holder of its laid-out widgets.
 * Each cell keeps its own symbol and picture path and reports them when clicked; the window passes
 * the same pair on through a signal of the same name, which is the one to connect to from outside.
 */
#pragma once
// The emoticon picker: a pop-up grid of the table's emoticons, seven to a
// row. Clicking one hides the picker and hands on its symbol and picture.
#include <QLabel>
#include <QWidget>
#include <memory>

#include "YnDragWidget.h"

class QGridLayout;
class QMovie;

class CYnEmojiControl : public QWidget
{
    Q_OBJECT
public:
    CYnEmojiControl(const QString& textSymbol, const QString& fullPath, const QSize& size,
                    QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isAnimated() const { return m_kind == 1; }
    // Null for a still picture.
    QMovie* movie() const { return m_movie; }

signals:
    void signalEmojiClicked(QString textSymbol, QString strFullPath);

protected:
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
    void paintEvent(QPaintEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;

private:
    QString m_textSymbol;
    QString m_fullPath;
    int m_kind = 2;  // 1 animated, 2 still
    bool m_hovered = false;
    QLabel* m_label = nullptr;
    QMovie* m_movie = nullptr;
};

class CYnEmotionFormUi
{
public:
    void setupUi(QWidget* form);

    QWidget* widgetMain = nullptr;  // "emotion_widgetMain"
    QGridLayout* grid = nullptr;    // the cells
};

class CYnEmotionForm : public CYNWidget
{
    Q_OBJECT
public:
    explicit CYnEmotionForm(QWidget* parent = nullptr);
    ~CYnEmotionForm() override;

    void popupAt(const QPoint& pos);
    QList<CYnEmojiControl*> cells() const { return m_cells; }
    CYnEmotionFormUi* ui() const { return m_ui.get(); }

signals:
    void signalEmojiClicked(QString textSymbol, QString strFullPath);

protected:
    void focusOutEvent(QFocusEvent* ev) override;
    void changeEvent(QEvent* ev) override;

private:
    // Frees only the holder; the widgets it points to belong to the form as their Qt parent.
    std::unique_ptr<CYnEmotionFormUi> m_ui;
    // In table order, and owned by widgetMain rather than by this list.
    QList<CYnEmojiControl*> m_cells;
};
