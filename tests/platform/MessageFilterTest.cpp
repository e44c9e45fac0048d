/*
 * Checks that the installed message filter passes only lines of the program's own logging
 * category: a damaged JPEG makes Qt warn, a bare qWarning stands for a library, and two taveloLog
 * lines stand for ours. The same messages are captured once unfiltered, to prove the noise exists,
 * then with the filter in place.
 */
#include "platform/MessageFilter.h"
#include "support/MessageCapture.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

namespace {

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
    // Dropping the last third leaves the start of the file intact, so decoding begins and then
    // runs short.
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
        const MessageCapture unfiltered;
        emitMessages();
        // emitMessages sends three lines itself, so more than three means Qt's decoder added at
        // least one warning.
        EXPECT_GT(unfiltered.lines().size(), 3)
            << "the damaged JPEG should make Qt warn: " << unfiltered.text().toStdString();
    }
    // Everything that reaches the terminal's place.
    const MessageCapture terminal;
    const QtMessageHandler previous = MessageFilter::install();
    emitMessages();
    // The earlier handler is put back right away, so only emitMessages' output goes through the
    // filter.
    qInstallMessageHandler(previous);
    EXPECT_EQ(terminal.lines(), (QStringList{QStringLiteral("our line"), QStringLiteral("our warning")}));
}

} // namespace
