#include "PanelFixture.h"

QList<PhotoItem> PanelFixture::addPhotos(const QStringList& names)
{
    QList<PhotoItem> items;
    for (const QString& name : names)
        items.append(makePhoto(name));
    model.append(items);
    return items;
}

void PanelFixture::prepare(const std::function<void(FrameSettings&)>& change)
{
    FrameSettings s = current();
    change(s);
    model.update(s);
}

void PanelFixture::deliverPalette(const QList<Ink>& palette)
{
    previews->complete(previews->count() - 1, [&](PreviewImages& images) { images.palette = palette; });
}

void PanelFixture::choose(QComboBox* combo, const QVariant& value)
{
    const int index = combo->findData(value);
    ASSERT_GE(index, 0) << "no row for " << value.toString().toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
