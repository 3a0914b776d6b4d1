#pragma once

// Lets GoogleTest print Qt values readably in failure messages.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& Text, std::ostream* Stream)
{
    *Stream << '"' << Text.toStdString() << '"';
}
