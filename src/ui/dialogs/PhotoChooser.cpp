#include "ui/dialogs/PhotoChooser.h"

#include "document/AppLanguage.h"
#include "platform/widgets/PhotoPicker.h"

namespace PhotoChooser {

QFileDialog* create(QWidget* parent, bool multiple)
{
    PhotoPicker::Texts texts;
    // Qt names only its own dialog; a desktop's chooser shows this title.
    texts.title = multiple ? AppLanguage::text("选择照片", "Choose photos", "Choisir des photos")
                           : AppLanguage::text("选择图片", "Choose an image", "Choisir une image");
    texts.formatsName = AppLanguage::text("图片 — JPEG、PNG、HEIC/HEIF、WebP、TIFF、BMP、GIF",
                                          "Images — JPEG, PNG, HEIC/HEIF, WebP, TIFF, BMP, GIF",
                                          "Images — JPEG, PNG, HEIC/HEIF, WebP, TIFF, BMP, GIF");
    // Several photos are an import; one image is a background or a logo.
    const auto purpose = multiple ? DialogFolders::Purpose::import : DialogFolders::Purpose::image;
    return PhotoPicker::create(parent, purpose, multiple, texts);
}

} // namespace PhotoChooser
