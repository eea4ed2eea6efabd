// The functions of wobblemart_web.js, the browser side of the web backend.
#pragma once

#include <cstdint>

extern "C" {
/// Draws the decoded picture of `path` at width × height into the bound 2D texture; 0 when
/// the loader has no such picture.
int wm_picture_upload(const char* path, int width, int height);
/// Natural size of a decoded picture; 0 when unknown.
int wm_picture_size(const char* path, int* width, int* height);
/// Starts decoding a picture file made or fetched at run time: 1 while decoding, 2 when
/// decoded, 0 when the browser cannot decode it.
int wm_picture_decode(const char* path);
/// Drops a run-time picture so that its file is decoded afresh.
void wm_picture_forget(const char* path);
/// RGBA pixels (straight alpha, rows top to bottom) into the bound 2D texture.
void wm_pixels_upload(const uint8_t* pixels, int width, int height);
/// Browser work under way for the game (decodes, storage writes); scripted runs wait for it.
int wm_busy();
/// Tells the page that a scripted run ended with `code`.
void wm_run_finished(int code);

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

/// A video element for a video file of the game's file system, its frames fitted into
/// maxWidth × maxHeight, its sound track written as a WAV file to `soundFile`; `stepped`: paused
/// and sought frame by frame (scripted runs). 0 when no element could be made.
int wm_video_open(int id, const char* file, int loop, int maxWidth, int maxHeight,
                  const char* soundFile, int stepped);
/// 0 preparing, 1 ready, 2 failed.
int wm_video_state(int id);
int wm_video_size(int id, int* width, int* height);
int wm_video_has_sound(int id);
/// Copies the element's frame into `rgba` (width × height) when it has a newer one than last
/// time; its number, or -1 when there is none.
double wm_video_frame(int id, double seconds, uint8_t* rgba, int width, int height);
/// Stepped elements: goes to the frame due at `seconds` (the browser works on it until the
/// next frame).
void wm_video_seek(int id, double seconds);
void wm_video_close(int id);

int wm_open_url(const char* url);
/// The frame over the canvas for the game's own pages: loads an HTML file of the package
/// (0 when it cannot be read), shows it, closes it; whether it is shown.
int wm_page_load(const char* file);
void wm_page_show();
void wm_page_close();
int wm_page_shown();
/// The page host's answers (WebPageHost.cpp), called by the frame's links and close control.
void wm_page_on_link(const char* url);
void wm_page_on_closed();
void wm_storage_sync();
}
