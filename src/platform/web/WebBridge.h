// The functions of wobblemart_web.js, the browser side of the web backend.
#pragma once

extern "C" {
/// Draws the decoded picture of `path` at width × height into the bound 2D texture; 0 when
/// the loader has no such picture.
int wm_picture_upload(const char* path, int width, int height);
/// Natural size of a decoded picture; 0 when unknown.
int wm_picture_size(const char* path, int* width, int* height);

int wm_font_ready();
double wm_text_width(const char* text, int bold, int pixelSize);
int wm_font_ascent(int bold, int pixelSize);
int wm_font_line_skip(int bold, int pixelSize);
/// White text on transparent into the bound 2D texture; its size in pixels.
int wm_text_upload(const char* text, int bold, int pixelSize, int* width, int* height);

void wm_audio_prepare(const char* path);
void wm_audio_play(int voice, const char* path, double volume, int loop);
void wm_audio_stop(int voice);
void wm_audio_volume(int voice, double volume);
void wm_audio_loop(int voice, int loop);
void wm_audio_pause(int paused);

int wm_open_url(const char* url);
void wm_storage_sync();
}
