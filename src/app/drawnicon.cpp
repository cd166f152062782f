/*
 * Backs a QIcon with an engine that calls the drawing function once per square side and keeps each
 * result. pixmap() serves the kept pixmaps and greys them for the disabled mode; paint() asks
 * pixmap() for its rectangle scaled by the device's pixel ratio.
 */
#include "app/drawnicon.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>

namespace {

class DrawnIconEngine final : public QIconEngine {
public:
    explicit DrawnIconEngine(std::function<QPixmap(int)> draw) : m_draw(std::move(draw)) {}

    // The copy gets the drawing function but starts with an empty cache.
    QIconEngine *clone() const override { return new DrawnIconEngine(m_draw); }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // The shorter side, at least 1, is the cache key: a 32x24 request draws and returns a
        // 24-pixel pixmap.
        const int side = qMax(1, qMin(size.width(), size.height()));
        auto found = m_cache.constFind(side);
        if (found == m_cache.constEnd())
            found = m_cache.insert(side, m_draw(side));
        // The disabled look is rebuilt on every call rather than kept: each pixel is turned grey
        // and its alpha is halved.
        if (mode == QIcon::Disabled) {
            QImage image = found->toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int g = qGray(line[x]);
                    line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
                }
            }
            return QPixmap::fromImage(image);
        }
        return *found;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Asks for device pixels, so 16x16 at ratio 2 uses the side-32 pixmap; tagging it with the
        // ratio lets it fill `rect`.
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

private:
    std::function<QPixmap(int)> m_draw;
    QHash<int, QPixmap> m_cache;
};

} // namespace

QIcon DrawnIcon(std::function<QPixmap(int size)> draw) { return QIcon(new DrawnIconEngine(std::move(draw))); }
