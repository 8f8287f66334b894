#pragma once

#include <QString>

// The two cloud speech services.
enum class CloudTtsProvider { gemini, groq };

// "gemini" / "groq": written into file names, limiter keys and backend fields.
inline QString cloudTtsProviderName(CloudTtsProvider provider)
{
    return provider == CloudTtsProvider::gemini ? QStringLiteral("gemini") : QStringLiteral("groq");
}
