#pragma once

#include "document/AppLanguage.h"

#include <QString>
#include <QUrl>

#include <optional>

// The outside site that serves the help and privacy pages. Its base address
// is the "supportSite" setting; Chinese pages live under "zh/".
namespace SupportSite {

QString defaultBaseAddress();
QString baseAddress();

// The base address followed by "zh/" for Chinese and `page`; nullopt when
// that is no absolute web address.
std::optional<QUrl> page(const QString& base, const QString& page, AppLanguage::Code language);

std::optional<QUrl> helpPage();
std::optional<QUrl> privacyPage();

// The alert shown when nothing on the desktop opened `page`: the person can
// still go there themselves.
QString unopenedTitle();
QString unopenedText(const QUrl& page);

} // namespace SupportSite
