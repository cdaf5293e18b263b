#pragma once
// A camera's view of the loaded scenes as a picture: every enabled renderer with a shape on an
// active object whose layer the camera's culling mask shows, in its flat colour, the nearest
// surface between the clip planes winning each pixel. Each pixel is the ray through its centre,
// traced exactly against the shapes in their objects' local space, so pictures are repeatable to
// the bit. Surfaces at the same depth are ordered by render queue, sorting layer and sorting order
// (higher on top). A surface's colour is composited over the background by its alpha.

namespace Platform {

class Camera;
class Image;

void RenderView(const Camera& camera, Image& target);

}  // namespace Platform
