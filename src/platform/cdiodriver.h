#pragma once

#include <QString>
#include <cdio/cdio.h>

// The libcdio driver that reads a disc image, by its extension (cue, toc,
// nrg); DRIVER_UNKNOWN for anything else.
driver_id_t ImageDriver(const QString &path);
