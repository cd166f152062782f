#pragma once

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <discid/discid.h>
#include <lame/lame.h>
#include <libudev.h>
#include <mpg123.h>

// The C libraries behind CD reading, in-process MP3 and FLAC encoding, the check of
// encoded MP3 files, the disc monitor and disc IDs are bound when first used,
// not when the program starts: most starts need none of them, and loading
// them cost every start its share. Each table holds the functions the program calls,
// under their own names and typed by the library's own header. The first
// call of a table's accessor opens the library; one that cannot be opened,
// or lacks a function, throws a KError naming it (and the next call tries
// again).

#define KESTRIX_CDIO_FUNCTIONS(X)                                                                                    \
    X(cdio_open) X(cdio_destroy) X(cdio_get_devices) X(cdio_free_device_list) X(cdio_get_first_track_num)            \
    X(cdio_get_num_tracks) X(cdio_get_track_lsn) X(cdio_get_track_format) X(cdio_read_audio_sectors)                 \
    X(cdio_log_set_handler) X(cdio_cddap_identify_cdio) X(cdio_cddap_open) X(cdio_cddap_close_no_free_cdio)           \
    X(cdio_paranoia_init) X(cdio_paranoia_free) X(cdio_paranoia_modeset) X(cdio_paranoia_seek)                       \
    X(cdio_paranoia_set_range) X(cdio_paranoia_read_limited) X(cdio_get_cdtext) X(cdtext_get_const)           \
    X(cdio_paranoia_cachemodel_size)

#define KESTRIX_LAME_FUNCTIONS(X)                                                                                    \
    X(lame_init) X(lame_close) X(lame_set_num_channels) X(lame_set_in_samplerate) X(lame_set_out_samplerate)        \
    X(lame_set_mode) X(lame_set_quality) X(lame_set_emphasis) X(lame_set_extension) X(lame_set_error_protection)    \
    X(lame_set_copyright) X(lame_set_original) X(lame_set_brate) X(lame_init_params) X(lame_encode_buffer)           \
    X(lame_encode_buffer_interleaved) X(lame_encode_flush) X(lame_get_lametag_frame) X(lame_set_VBR)                \
    X(lame_set_VBR_q) X(lame_set_VBR_min_bitrate_kbps) X(lame_set_VBR_max_bitrate_kbps) X(lame_set_bWriteVbrTag)    \
    X(get_lame_version_numerical) X(get_lame_url) X(lame_set_VBR_mean_bitrate_kbps) X(lame_set_VBR_hard_min)       \
    X(lame_set_force_ms) X(lame_set_lowpassfreq) X(lame_set_lowpasswidth) X(lame_set_highpassfreq)                   \
    X(lame_set_highpasswidth) X(lame_set_disable_reservoir) X(lame_set_strict_ISO)

#define KESTRIX_MPG123_FUNCTIONS(X)                                                                                  \
    X(mpg123_init) X(mpg123_new) X(mpg123_delete) X(mpg123_param) X(mpg123_open) X(mpg123_close)                     \
    X(mpg123_getformat) X(mpg123_encsize) X(mpg123_read) X(mpg123_strerror) X(mpg123_plain_strerror)              \
    X(mpg123_framebyframe_next) X(mpg123_info) X(mpg123_spf) X(mpg123_getstate)

#define KESTRIX_UDEV_FUNCTIONS(X)                                                                                    \
    X(udev_new) X(udev_unref) X(udev_monitor_new_from_netlink) X(udev_monitor_filter_add_match_subsystem_devtype)    \
    X(udev_monitor_enable_receiving) X(udev_monitor_get_fd) X(udev_monitor_receive_device) X(udev_monitor_unref)     \
    X(udev_enumerate_new) X(udev_enumerate_add_match_subsystem) X(udev_enumerate_add_match_property)                \
    X(udev_enumerate_scan_devices) X(udev_enumerate_get_list_entry) X(udev_enumerate_unref)                          \
    X(udev_list_entry_get_next) X(udev_list_entry_get_name) X(udev_list_entry_get_value)                             \
    X(udev_device_new_from_syspath) X(udev_device_get_devnode) X(udev_device_get_property_value)                     \
    X(udev_device_get_properties_list_entry) X(udev_device_get_action) X(udev_device_unref)

#define KESTRIX_DISCID_FUNCTIONS(X)                                                                                  \
    X(discid_new) X(discid_free) X(discid_put) X(discid_get_id) X(discid_get_toc_string) X(discid_get_error_msg)

#define KESTRIX_FLAC_FUNCTIONS(X)                                                                                    \
    X(FLAC__stream_encoder_new) X(FLAC__stream_encoder_delete) X(FLAC__stream_encoder_set_channels)                  \
    X(FLAC__stream_encoder_set_bits_per_sample) X(FLAC__stream_encoder_set_sample_rate)                              \
    X(FLAC__stream_encoder_set_compression_level) X(FLAC__stream_encoder_set_total_samples_estimate)                 \
    X(FLAC__stream_encoder_set_metadata) X(FLAC__stream_encoder_init_stream) X(FLAC__stream_encoder_process_interleaved) \
    X(FLAC__stream_encoder_finish) X(FLAC__stream_encoder_get_resolved_state_string) X(FLAC__metadata_object_new)    \
    X(FLAC__metadata_object_delete) X(FLAC__metadata_object_vorbiscomment_append_comment)                            \
    X(FLAC__metadata_object_seektable_template_append_spaced_points_by_samples)                                      \
    X(FLAC__metadata_object_seektable_template_sort)

#define KESTRIX_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;

// libcdio, its CD-DA layer and paranoia.
struct CdioLibrary {
    KESTRIX_CDIO_FUNCTIONS(KESTRIX_LIBRARY_FUNCTION)
};
// libmp3lame.
struct LameLibrary {
    KESTRIX_LAME_FUNCTIONS(KESTRIX_LIBRARY_FUNCTION)
};
// libmpg123; mpg123_init has been called once it is returned.
struct Mpg123Library {
    KESTRIX_MPG123_FUNCTIONS(KESTRIX_LIBRARY_FUNCTION)
};
// libudev.
struct UdevLibrary {
    KESTRIX_UDEV_FUNCTIONS(KESTRIX_LIBRARY_FUNCTION)
};
// libdiscid.
struct DiscidLibrary {
    KESTRIX_DISCID_FUNCTIONS(KESTRIX_LIBRARY_FUNCTION)
};

// libFLAC.
struct FlacLibrary {
    KESTRIX_FLAC_FUNCTIONS(KESTRIX_LIBRARY_FUNCTION)
};

#undef KESTRIX_LIBRARY_FUNCTION

const CdioLibrary &Cdio();
const LameLibrary &Lame();
const Mpg123Library &Mpg123();
const UdevLibrary &Udev();
const DiscidLibrary &Discid();
const FlacLibrary &Flac();
