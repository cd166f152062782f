#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QWidget>

// The main window's side bar: one group of large-icon items with white
// captions over a horizontal colour gradient or a background picture.
class TSideBar : public QWidget {
    Q_OBJECT
public:
    explicit TSideBar(QWidget *parent = nullptr);

    void setGroupCaption(const QString &caption);
    int addItem(const QIcon &icon, const QString &caption);
    int itemCount() const { return int(m_items.size()); }
    QString itemCaption(int index) const;
    // Geometry of an item, for tests and accessibility.
    QRect itemRect(int index) const;

    void setGradient(const QColor &begin, const QColor &end);
    QColor gradientBegin() const { return m_begin; }
    QColor gradientEnd() const { return m_end; }
    // The plain colour shown behind the items when the gradient's two ends are equal.
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // The colour of the captions; white as designed, the skin may change it.
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    // Loads a picture as the background; throws KError when it cannot be read.
    void setBackgroundImage(const QString &fileName);
    void clearBackgroundImage();
    bool hasBackgroundImage() const { return !m_image.isNull(); }

    // 137 wide as designed; never so narrow that a caption is cut, nor so
    // short that an item is (the icons shrink first).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The size the icons are drawn at, for the height the bar has now.
    int iconSize() const { return metrics().icon; }

Q_SIGNALS:
    void itemClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Item {
        QIcon icon;
        QString caption;
    };
    int itemAt(const QPoint &pos) const;
    int headerHeight() const;
    struct Metrics {
        int icon = 0;
        int spacing = 0;
        int itemHeight = 0;
        int total = 0; // the height the whole group needs
    };
    Metrics metricsFor(int icon, int spacing) const;
    // The largest icons and spacing the bar's height holds.
    Metrics metrics() const;

    QString m_caption;
    QList<Item> m_items;
    QColor m_begin{0, 0, 128};
    QColor m_end{0, 0, 0};
    QColor m_color{0, 0, 128};
    QColor m_textColor{Qt::white};
    QPixmap m_image;
    int m_hover = -1;
};
