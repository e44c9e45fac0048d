#pragma once

#include "platform/TemporaryFolder.h"

#include <QString>

// What a later start of a library says when it could not hand its files to
// the Tavelo already open on it.
namespace LaterStartTexts {

// The owner was reached but never confirmed the request.
QString unanswered();
// The owner listens nowhere this start looked.
QString notListening();
// This start has no private folder to look in: neither the runtime folder
// nor the temporary one can be had, for the reasons given.
QString noChannel(const TemporaryFolder::Check& runtime, const TemporaryFolder::Check& temporary);

} // namespace LaterStartTexts
