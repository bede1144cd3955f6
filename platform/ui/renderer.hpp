// Drawing on SDL's 2D renderer: CPU bitmaps with lazily made textures, textured and coloured
// quads in pixel space, clipping, and the mapping from the design canvas to window pixels
// (scaled to fit, letterboxed). SDL calls happen on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/math.hpp"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace ui {

// Throws std::logic_error naming `what` when called off the main loop's main thread.
void AssertMainThread(const char* what);

// Pixels in memory (32-bit ARGB, straight alpha) with a texture made on first draw and
// refreshed after Changed(). Main thread only.
class Bitmap {
 public:
  // A transparent bitmap of the given size.
  Bitmap(int width, int height);
  // Takes ownership of surface (converted to ARGB8888 when needed; the original is freed).
  explicit Bitmap(SDL_Surface* surface);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int Width() const;
  int Height() const;
  // Row-major pixels, PitchPixels() per row.
  std::uint32_t* Pixels();
  const std::uint32_t* Pixels() const;
  int PitchPixels() const;
  SDL_Surface* Surface() const { return surface_; }
  // Tells the renderer to upload the pixels again before the next draw.
  void Changed() { ++version_; }
  // Resizes (contents cleared to transparent).
  void Resize(int width, int height);

 private:
  friend class Renderer;
  SDL_Surface* surface_ = nullptr;
  std::uint64_t version_ = 1;
  mutable SDL_Texture* texture_ = nullptr;
  mutable std::uint64_t textureVersion_ = 0;
  mutable int rendererId_ = 0;
  void DropTexture() const;
};

enum class BlendMode { Blend, Add };

struct Vertex {
  Vec2 position;  // pixels
  Color color;
  Vec2 uv;  // 0..1 over the bitmap
};

class Renderer {
 public:
  // Draws with r (not owned). With target, the surface r draws into (a software renderer),
  // plain fills are written straight into its pixels: SDL's own fill is slow for small rectangles.
  explicit Renderer(SDL_Renderer* r, SDL_Surface* target = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  SDL_Renderer* Raw() const { return renderer_; }
  // Output size in pixels and the letterboxed mapping of a design canvas onto it.
  void SetOutput(int pixelWidth, int pixelHeight, Vec2 designSize);
  int OutputWidth() const { return outputW_; }
  int OutputHeight() const { return outputH_; }
  float Scale() const { return scale_; }
  Vec2 Offset() const { return offset_; }
  // Design canvas point to output pixel (y down) and back.
  Vec2 ToPixel(Vec3 world) const {
    return {offset_.x + world.x * scale_, offset_.y + (design_.y - world.y) * scale_};
  }
  Vec2 ToWorld(Vec2 pixel) const {
    return {(pixel.x - offset_.x) / scale_, design_.y - (pixel.y - offset_.y) / scale_};
  }
  // Pixel rectangle (y down) of a world rectangle.
  Rect ToPixelRect(const Rect& world) const;

  // Clears the output (bars included) and limits drawing to the design area.
  void BeginFrame(Color background, Color bars);
  // Intersects the clip with a pixel rectangle; PopClip restores the previous one.
  void PushClip(const Rect& pixels);
  void PopClip();
  // True when nothing of the pixel rectangle lies inside the clip.
  bool IsClippedOut(const Rect& pixels) const;

  // A quad with corners bottom-left, top-left, top-right, bottom-right (pixels), the bitmap
  // region uv (0..1; null bitmap fills with colour) and one colour per corner.
  void DrawQuad(const Bitmap* bitmap, const Vec2 corners[4], const Rect& uv, const Color colors[4],
                BlendMode blend = BlendMode::Blend);
  void DrawQuad(const Bitmap* bitmap, const Vec2 corners[4], const Rect& uv, const Color& color,
                BlendMode blend = BlendMode::Blend);
  // Indexed triangles (one bitmap or none).
  void DrawTriangles(const Bitmap* bitmap, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices, BlendMode blend = BlendMode::Blend);

  // Reads the output into a new bitmap (for screenshots).
  std::unique_ptr<Bitmap> ReadPixels() const;
  // Number of quads and triangle batches sent since BeginFrame (statistics for tests).
  int DrawCalls() const { return drawCalls_; }

 private:
  SDL_Texture* TextureOf(const Bitmap& b);
  void ApplyClip();
  void FillDirect(const SDL_Rect& pixels, const Color& color, BlendMode blend);

  SDL_Renderer* renderer_;
  SDL_Surface* target_;
  int id_;
  int outputW_ = 0;
  int outputH_ = 0;
  Vec2 design_{1080, 1920};
  float scale_ = 1;
  Vec2 offset_{};
  std::vector<Rect> clips_;
  int drawCalls_ = 0;
};

// Saves a bitmap as PNG; false (and a log line) on failure.
bool SavePng(const Bitmap& bitmap, const std::string& path);
// Loads a PNG (or any format SDL_image reads) as a bitmap; null on failure.
std::unique_ptr<Bitmap> LoadBitmapFile(const std::string& path);

}  // namespace ui
