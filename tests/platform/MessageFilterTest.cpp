#include "platform/MessageFilter.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

namespace {

QStringList& captured()
{
    static QStringList lines;
    return lines;
}

// Everything that reaches the terminal's place, for the life of the object.
class Capture {
public:
    Capture()
    {
        captured().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { captured() << text; });
    }
    ~Capture() { qInstallMessageHandler(previous_); }

private:
    QtMessageHandler previous_;
};

// A JPEG cut in its scan data: Qt's JPEG plug-in reports it.
QByteArray damagedJpeg()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    bytes.truncate(bytes.size() * 2 / 3);
    return bytes;
}

void emitMessages()
{
    QImage::fromData(damagedJpeg(), "JPEG");
    qWarning("a library's warning");
    qCInfo(taveloLog) << "our line";
    qCWarning(taveloLog) << "our warning";
}

TEST(MessageFilter, OnlyOurOwnLinesReachTheTerminal)
{
    {
        const Capture unfiltered;
        emitMessages();
        EXPECT_GT(captured().size(), 3) << "the damaged JPEG should make Qt warn: " << captured().join(u'|').toStdString();
    }
    const Capture terminal;
    const QtMessageHandler previous = MessageFilter::install();
    emitMessages();
    qInstallMessageHandler(previous);
    EXPECT_EQ(captured(), (QStringList{QStringLiteral("our line"), QStringLiteral("our warning")}));
}

} // namespace
