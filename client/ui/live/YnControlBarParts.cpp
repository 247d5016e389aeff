/*
 * Keeps one shared set of creators, built on first use.
 */
#include "YnControlBarParts.h"

YnControlBarParts& ynControlBarParts()
{
    static YnControlBarParts parts;
    return parts;
}
