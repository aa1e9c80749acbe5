#pragma once
// The live renderers (enabled, on active objects) and what changed about them since the end of the
// last frame. The renderers push their changes here, so the draw lists never scan for them: a set
// that changed (a renderer came or went, took another mesh or material, an object another layer)
// gives a new version, and a changed value only puts its renderer on the touched list.
#include <cstdint>
#include <vector>

namespace engine {

class Renderer;
class Scene;

class RenderSet {
public:
    static RenderSet& Get();

    /// A new number whenever the draw lists must be rebuilt.
    std::uint64_t version() const { return version_; }
    /// Frames ended since the start; a draw list that missed one rebuilds.
    std::uint64_t frame() const { return frame_; }
    const std::vector<Renderer*>& members() const { return members_; }
    /// Renderers whose item values changed this frame, each once.
    const std::vector<Renderer*>& touched() const { return touched_; }

    void Add(Renderer& renderer);
    void Remove(Renderer& renderer);
    void Changed() { ++version_; }
    void Touch(Renderer& renderer);
    /// Forgets the frame's touches; the draw lists have read them.
    void EndFrame();

private:
    std::vector<Renderer*> members_;
    std::vector<Renderer*> touched_;
    std::uint64_t version_ = 1;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
