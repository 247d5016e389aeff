#pragma once
// The treasure banner over the player: a teacher buried treasure in another
// room; "去挖宝" enters that room. The barrage layer shows and animates it.
#include <QPushButton>
#include <QWidget>
#include <memory>

struct _YnBase;
struct YNTeasureMsg;
class QLabel;

class CYnTreasureButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CYnTreasureButton(QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }

private:
    QWidget* m_light = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_direction = nullptr;
};

class CYnBarrageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CYnBarrageWidget(QWidget* parent = nullptr);

    void showTreasure(const std::shared_ptr<_YnBase>& record);
    void goToRoom();

    QLabel* nameLabel() const { return m_name; }
    QLabel* tipLabel() const { return m_tips; }
    CYnTreasureButton* button() const { return m_button; }
    std::shared_ptr<YNTeasureMsg> treasure() const { return m_treasure; }

private:
    QWidget* m_main = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_tips = nullptr;
    CYnTreasureButton* m_button = nullptr;
    std::shared_ptr<YNTeasureMsg> m_treasure;
};
