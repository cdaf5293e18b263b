/*
 * Renders small scenes through a Camera into an Image and checks chosen pixels. Scenes are written
 * as JSON text, built into the engine's active scene by the fixture, and drawn by the camera found
 * there. The pixels are picked so that their world positions can be worked out by hand and fall
 * just inside or outside an edge. Together the tests cover depth, layers, clip planes, shapes,
 * sprites, blending and background clearing, and one takes a render through a PNG file.
 */
#include "platform/render/rasterizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/image.h"
#include "platform/render/png.h"
#include "platform/render/renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene_format.h"
#include "tests/support/scoped_data_dir.h"

namespace {

using Platform::Image;
using Platform::Rgba;

constexpr Rgba kBackground{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// The camera looks along +z from z = -10; 4 x 4 world units fill 64 x 64 pixels, so pixel p's
// centre is at -2 + (p + 0.5) / 16 across and 2 - (p + 0.5) / 16 up.
constexpr const char* kBoxes = R"({"objects": [
  {"name": "Eye", "transform": {"position": [0, 0, -10]},
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 2, "nearClipPlane": 0.3,
                   "farClipPlane": 20, "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1],
                   "cullingMask": 1}]},
  {"name": "Red", "components": [{"type": "MeshRenderer", "shape": "Box", "materials": [{"color": [1, 0, 0]}]}]},
  {"name": "BlueInFront", "transform": {"position": [0.5, 0, -2], "scale": [0.5, 0.5, 0.5]},
   "components": [{"type": "MeshRenderer", "shape": "Box", "materials": [{"color": [0, 0, 1]}]}]},
  {"name": "GreenBehind", "transform": {"position": [0, 1, 3], "scale": [1.5, 1.5, 1.5]},
   "components": [{"type": "MeshRenderer", "shape": "Box", "materials": [{"color": [0, 1, 0]}]}]},
  {"name": "Hidden", "layer": 8, "transform": {"position": [-1.5, -1.5, 0], "scale": [0.5, 0.5, 0.5]},
   "components": [{"type": "MeshRenderer", "shape": "Box", "materials": [{"color": [1, 1, 1]}]}]},
  {"name": "BeyondFar", "transform": {"position": [1.5, -1.5, 15], "scale": [0.5, 0.5, 0.5]},
   "components": [{"type": "MeshRenderer", "shape": "Box", "materials": [{"color": [1, 1, 1]}]}]},
  {"name": "InsideNear", "transform": {"position": [-1.5, 1.5, -9.9], "scale": [0.5, 0.5, 0.05]},
   "components": [{"type": "MeshRenderer", "shape": "Box", "materials": [{"color": [1, 1, 1]}]}]},
  {"name": "Switched off", "transform": {"position": [1.5, 1.5, 0], "scale": [0.5, 0.5, 0.5]},
   "components": [{"type": "MeshRenderer", "shape": "Box", "enabled": false, "materials": [{"color": [1, 1, 1]}]}]}
]})";

// The folder is declared before the engine because Config reads its path while the engine is being
// initialised. It also outlives the engine, as members are destroyed in reverse order.
class Picture : public ::testing::Test {
  protected:
    Picture() : engine(Config()) {}
    Platform::EngineConfig Config() {
        Platform::EngineConfig config;
        config.packagedDir = dir.Path();
        config.dataDir = dir.Path() / "data";
        return config;
    }
    // Builds the scene text into the active scene and returns its camera, which the engine owns.
    // The text has to contain a Camera, since the result of the search is dereferenced directly.
    Platform::Camera& Load(const char* scene) {
        Platform::SceneFormat::BuildScene(engine, engine.scenes().GetActiveScene(),
                                          Platform::SceneFormat::Parse(scene, "scene"), "scene");
        return *engine.FindObjectOfType<Platform::Camera>();
    }
    BrasskeepTest::TempDir dir;
    Platform::Engine engine;
};

struct PixelCase {
    const char* what;
    int x, y;
    Rgba expected;
};

// Coordinates count from the top left, so a larger y is lower in the picture. The label is printed
// when a pixel differs.
void ExpectPixels(const Image& image, const std::vector<PixelCase>& cases) {
    for (const PixelCase& c : cases) {
        EXPECT_EQ(image.GetPixel(c.x, c.y), c.expected) << c.what;
    }
}

TEST_F(Picture, AnOrthographicCameraShowsTheNearestBoxOfItsLayersBetweenItsClipPlanes) {
    Platform::Camera& camera = Load(kBoxes);
    Image image(64, 64);
    camera.Render(image);
    // The red box spans -0.5 to 0.5. Column 24 has its centre at -2 + 24.5 / 16 = -0.469, inside,
    // and column 23 at -0.531, outside; 39 and 40 mirror them. Row 36 is at -0.281, just below the
    // blue box, which would otherwise cover column 39. At (28, 25) the height is 0.406, where red
    // and green overlap and the nearer red must win.
    ExpectPixels(image, {
                            {"inside the box", 28, 32, kRed},
                            {"its first column", 24, 36, kRed},
                            {"its last column", 39, 36, kRed},
                            {"just left of it", 23, 36, kBackground},
                            {"just right of it", 40, 36, kBackground},
                            {"a box in front of it", 36, 32, kBlue},
                            {"a box behind it, where it covers", 28, 25, kRed},
                            {"a box behind it, above it", 28, 10, kGreen},
                            {"culled by the mask", 6, 58, kBackground},
                            {"beyond the far plane", 58, 58, kBackground},
                            {"before the near plane", 6, 6, kBackground},
                            {"a switched-off renderer", 58, 6, kBackground},
                        });

    // Just the bit of layer 8 remains, so the box named Hidden appears and those without a layer
    // vanish. The same image is used again; the solid background wipes the first drawing.
    camera.cullingMask = 1 << 8;
    camera.Render(image);
    ExpectPixels(image, {{"shown once its layer is in the mask", 6, 58, kWhite},
                         {"the rest now culled", 28, 32, kBackground}});
}

TEST_F(Picture, ARenderedPictureComesBackFromItsPngIdentical) {
    Platform::Camera& camera = Load(kBoxes);
    // Render without an argument draws into this picture, so it has to be set first.
    camera.targetTexture = std::make_shared<Image>(64, 64);
    camera.Render();
    EXPECT_EQ(camera.renderCount(), 1);
    const auto path = dir.Path() / "boxes.png";
    Platform::WritePng(*camera.targetTexture, path);
    EXPECT_EQ(Platform::ReadPng(path), *camera.targetTexture);
    // A known pixel is checked too, because two equally blank pictures would pass the comparison
    // above.
    EXPECT_EQ(Platform::ReadPng(path).GetPixel(36, 32), kBlue);
}

// Perspective: the camera at z = -5 with a 90 degree view, so the plane z = 0 spans -5..5 across
// 40 pixels (a quarter unit each).
constexpr const char* kShapes = R"({"objects": [
  {"name": "Eye", "transform": {"position": [0, 0, -5]},
   "components": [{"type": "Camera", "fieldOfView": 90, "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}]},
  {"name": "Ball", "transform": {"position": [-3, 0, 0], "scale": [2, 2, 2]},
   "components": [{"type": "MeshRenderer", "shape": "Sphere", "materials": [{"color": [1, 0, 0]}]}]},
  {"name": "Pill", "transform": {"position": [0, 0, 0]},
   "components": [{"type": "MeshRenderer", "shape": "Capsule", "materials": [{"color": [0, 0, 1]}]}]},
  {"name": "Card", "transform": {"position": [3, 0, 0]},
   "components": [{"type": "SpriteRenderer", "size": [2, 1], "color": [0, 1, 0, 1], "sortingOrder": 1}]},
  {"name": "CardBelow", "transform": {"position": [3, 0, 0]},
   "components": [{"type": "SpriteRenderer", "size": [4, 4], "color": [1, 1, 1, 1]}]},
  {"name": "Glass", "transform": {"position": [0, 3, 0]},
   "components": [{"type": "SpriteRenderer", "color": [1, 1, 1, 0.5]}]}
]})";

// With a view of 90 degrees the half width at distance 5 is also 5. Row 16 is at a height of 5 -
// 16.5 / 4 = 0.875, inside the capsule's upper cap and above the small card, so the larger card
// shows there. Row 14 is at 1.375, above both the capsule and the sphere. Column 22 is at 0.625,
// past the capsule's radius of 0.5.
TEST_F(Picture, SpheresCapsulesAndSpritesInPerspective) {
    Platform::Camera& camera = Load(kShapes);
    Image image(40, 40);
    // The two cards share one depth, so sortingOrder decides: 1 is drawn over the card that sets
    // none. The glass has alpha 0.5, stored as 128, and white at that strength over black gives
    // 128 in each colour while the pixel stays opaque.
    camera.Render(image);
    // Pixel p's centre looks at -5 + (p + 0.5) / 4 across and 5 - (p + 0.5) / 4 up on the plane z = 0.
    ExpectPixels(image, {
                            {"the sphere's middle", 7, 20, kRed},
                            {"beside the sphere", 7, 14, kBackground},
                            {"the capsule's side", 20, 20, kBlue},
                            {"the capsule's upper cap", 20, 16, kBlue},
                            {"above the capsule", 20, 14, kBackground},
                            {"beside the capsule", 22, 20, kBackground},
                            {"the sprite on top at the same depth", 32, 20, kGreen},
                            {"the sprite below, around it", 32, 16, kWhite},
                            {"half-transparent over the background", 20, 8, Rgba{128, 128, 128, 255}},
                        });
}

TEST_F(Picture, OnlyAClearingCameraPaintsItsBackground) {
    Platform::Camera& camera = Load(kBoxes);
    // Starts white, a colour different from the scene's black background, so a pixel that was
    // cleared can be told from one that was left alone.
    Image image(64, 64, kWhite);
    // With Depth the old colours stay where nothing is drawn, yet the red box still appears over
    // them.
    camera.clearFlags = Platform::CameraClearFlags::Depth;
    camera.Render(image);
    ExpectPixels(image, {{"kept", 6, 58, kWhite}, {"drawn over", 28, 32, kRed}});
    // With Skybox the camera fills the empty parts with backgroundColor. It is changed to blue
    // here so that the result cannot be mistaken for the white left by the first render.
    camera.clearFlags = Platform::CameraClearFlags::Skybox;
    camera.backgroundColor = {0, 0, 1, 1};
    camera.Render(image);
    ExpectPixels(image, {{"the background", 6, 58, kBlue}});
}

}  // namespace
