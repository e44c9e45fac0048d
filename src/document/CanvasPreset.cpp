#include "document/CanvasPreset.h"

#include "document/AppLanguage.h"

QString title(CanvasPreset preset)
{
    switch (preset) {
    case CanvasPreset::red:
        return AppLanguage::text("小红书 · 3:4", "Xiaohongshu · 3:4", "Xiaohongshu · 3:4");
    case CanvasPreset::instagram:
        return AppLanguage::text("Instagram · 4:5", "Instagram · 4:5", "Instagram · 4:5");
    case CanvasPreset::square:
        return AppLanguage::text("方图 · 1:1", "Square · 1:1", "Carré · 1:1");
    case CanvasPreset::story:
        return AppLanguage::text("抖音 / TikTok · 9:16", "Douyin / TikTok · 9:16", "Douyin / TikTok · 9:16");
    case CanvasPreset::original:
        return AppLanguage::text("照片原比例", "Photo ratio", "Ratio de la photo");
    case CanvasPreset::custom:
        return AppLanguage::text("自定义比例", "Custom ratio", "Ratio personnalisé");
    }
    return {};
}
