/*
 * Keeps a graph's playables in one table of nodes and drives their behaviours through it. A
 * Playable is only an index and a generation, and its methods look the node up through NodeOf on
 * each call, so a stale handle reads as empty and writes nothing. Evaluate walks from each
 * output's source down through the inputs twice, first to prepare and then to process. Hooks may
 * call back into the graph and grow the table, so node pointers must not be kept across a hook.
 * Slots are not reused, which makes index order creation order.
 */
#include "engine/playables/Playable.h"

#include "engine/core/Component.h"

namespace engine {

namespace {
// Deeper trees than this are a cycle made by mistake; the walk stops there.
constexpr int kMaxDepth = 64;
}  // namespace

bool Playable::IsValid() const { return graph_ && graph_->NodeOf(*this) != nullptr; }

int Playable::GetInputCount() const {
    auto* n = graph_ ? graph_->NodeOf(*this) : nullptr;
    return n ? static_cast<int>(n->inputs.size()) : 0;
}

// A negative count is taken as 0. Shrinking drops the connections on the ports cut off; growing
// adds unconnected ports of weight 0.
void Playable::SetInputCount(int count) const {
    if (auto* n = graph_ ? graph_->NodeOf(*this) : nullptr)
        n->inputs.resize(static_cast<size_t>(count < 0 ? 0 : count));
}

Playable Playable::GetInput(int port) const {
    auto* n = graph_ ? graph_->NodeOf(*this) : nullptr;
    if (!n || port < 0 || static_cast<size_t>(port) >= n->inputs.size()) return {};
    return n->inputs[static_cast<size_t>(port)].source;
}

float Playable::GetInputWeight(int port) const {
    auto* n = graph_ ? graph_->NodeOf(*this) : nullptr;
    if (!n || port < 0 || static_cast<size_t>(port) >= n->inputs.size()) return 0.0f;
    return n->inputs[static_cast<size_t>(port)].weight;
}

void Playable::SetInputWeight(int port, float weight) const {
    auto* n = graph_ ? graph_->NodeOf(*this) : nullptr;
    if (!n || port < 0 || static_cast<size_t>(port) >= n->inputs.size()) return;
    n->inputs[static_cast<size_t>(port)].weight = weight;
}

double Playable::GetTime() const {
    auto* n = graph_ ? graph_->NodeOf(*this) : nullptr;
    return n ? n->time : 0.0;
}

void Playable::SetTime(double time) const {
    auto* n = graph_ ? graph_->NodeOf(*this) : nullptr;
    if (!n) return;
    n->time = time;
    // The time goes on below an input only if that input has its own propagate flag set.
    if (!n->propagateTime) return;
    for (size_t i = 0; i < n->inputs.size(); ++i) {
        Playable input = graph_->NodeOf(*this)->inputs[i].source;
        if (input.IsValid() && input != *this) input.SetTime(time);
    }
}

double Playable::GetDuration() const {
    auto* n = graph_ ? graph_->NodeOf(*this) : nullptr;
    return n ? n->duration : 0.0;
}

void Playable::SetDuration(double duration) const {
    if (auto* n = graph_ ? graph_->NodeOf(*this) : nullptr) n->duration = duration;
}

void Playable::SetPropagateSetTime(bool propagate) const {
    if (auto* n = graph_ ? graph_->NodeOf(*this) : nullptr) n->propagateTime = propagate;
}

PlayableBehaviour* Playable::GetBehaviour() const {
    auto* n = graph_ ? graph_->NodeOf(*this) : nullptr;
    return n ? n->behaviour.get() : nullptr;
}

// A live playable that was made without a behaviour gives typeid(void) too.
const std::type_info& Playable::GetPlayableType() const {
    PlayableBehaviour* b = GetBehaviour();
    if (!b) return typeid(void);
    return typeid(*b);
}

void PlayableOutput::PushNotification(Playable origin, const INotification& notification, Object* context) const {
    Object* target = target_.Get();
    SceneObject* object = dynamic_cast<SceneObject*>(target);
    // The target may be the scene object itself or one of its components; a target of another kind
    // has no receivers, so the push ends here.
    if (!object)
        if (auto* c = dynamic_cast<Component*>(target)) object = c->sceneObject();
    if (!object) return;
    // The receivers as they are now; one that a receiver adds or removes changes the next push.
    std::vector<Handle<Component>> receivers;
    // Handles are gathered before the first OnNotify because a receiver may change the component
    // list during the loop below. An entry whose handle gives null by its turn is skipped. Whether
    // a component is enabled is not checked here.
    for (size_t i = 0; i < object->componentCount(); ++i)
        if (dynamic_cast<INotificationReceiver*>(object->GetComponentAt(i)))
            receivers.emplace_back(object->GetComponentAt(i));
    for (const auto& r : receivers)
        if (auto* c = r.Get()) dynamic_cast<INotificationReceiver*>(c)->OnNotify(origin, notification, context);
}

PlayableGraph::PlayableGraph(SceneObject* resolver) : resolver_(resolver) {
    nodes_.emplace_back();  // index 0 is never a playable
}

PlayableGraph::~PlayableGraph() { Destroy(); }

SceneObject* PlayableGraph::GetResolver() const { return resolver_.Get(); }

// Null for a handle of another graph, for the reserved index 0 and for a destroyed playable. The
// pointer goes into nodes_, so it holds only until the table next grows.
PlayableGraph::Node* PlayableGraph::NodeOf(const Playable& p) {
    if (p.graph_ != this || p.index_ == 0 || p.index_ >= nodes_.size()) return nullptr;
    Node& n = nodes_[p.index_];
    return n.live && n.generation == p.generation_ ? &n : nullptr;
}

const PlayableGraph::Node* PlayableGraph::NodeOf(const Playable& p) const {
    return const_cast<PlayableGraph*>(this)->NodeOf(p);
}

// On a destroyed graph the behaviour is dropped and the null playable returned. A negative input
// count is taken as 0.
Playable PlayableGraph::CreatePlayable(std::unique_ptr<PlayableBehaviour> behaviour, int inputCount) {
    if (destroyed_) return {};
    Node node;
    node.behaviour = std::move(behaviour);
    node.inputs.resize(static_cast<size_t>(inputCount < 0 ? 0 : inputCount));
    node.live = true;
    const auto index = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(std::move(node));
    Playable made(this, index, nodes_[index].generation);
    // The node is in the table before the hook runs, so the hook can already use its handle. The
    // behaviour is on the heap and stays in place even if the hook adds playables and the table
    // moves.
    if (PlayableBehaviour* b = nodes_[index].behaviour.get()) b->OnPlayableCreate(made);
    return made;
}

bool PlayableGraph::Connect(Playable source, Playable target, int port, float weight) {
    if (!NodeOf(source) || !NodeOf(target) || port < 0) return false;
    Node* t = NodeOf(target);
    // Connecting port 3 of a target with one input grows it to four; ports 1 and 2 stay
    // unconnected with weight 0. A source already on the port is replaced.
    if (static_cast<size_t>(port) >= t->inputs.size()) t->inputs.resize(static_cast<size_t>(port) + 1);
    t->inputs[static_cast<size_t>(port)] = {source, weight};
    return true;
}

void PlayableGraph::Disconnect(Playable target, int port) {
    Node* t = NodeOf(target);
    if (!t || port < 0 || static_cast<size_t>(port) >= t->inputs.size()) return;
    // The port is emptied rather than erased, so the ports after it keep their numbers.
    t->inputs[static_cast<size_t>(port)] = {};
}

PlayableOutput& PlayableGraph::CreateOutput(std::string name, Object* target) {
    auto output = std::make_unique<PlayableOutput>();
    output->name_ = std::move(name);
    output->SetTarget(target);
    // Outputs are held by pointer, so the returned reference stays good when the list grows, until
    // DestroyOutput or Destroy.
    outputs_.push_back(std::move(output));
    return *outputs_.back();
}

// Found by address; an output that is not in this graph is left alone.
void PlayableGraph::DestroyOutput(PlayableOutput& output) {
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
        if (it->get() != &output) continue;
        outputs_.erase(it);
        return;
    }
}

int PlayableGraph::GetPlayableCount() const {
    int count = 0;
    // Slots of destroyed playables stay in the table, so its size is not the count.
    for (const auto& n : nodes_) count += n.live ? 1 : 0;
    return count;
}

std::vector<Playable> PlayableGraph::GetPlayables() const {
    std::vector<Playable> out;
    for (size_t i = 1; i < nodes_.size(); ++i)
        if (nodes_[i].live)
            out.push_back(Playable(const_cast<PlayableGraph*>(this), static_cast<uint32_t>(i), nodes_[i].generation));
    return out;
}

void PlayableGraph::Play() {
    if (destroyed_ || playing_) return;
    playing_ = true;
    // Hooks may make playables: walk by index and re-read the node every time.
    const size_t count = nodes_.size();
    // The count was taken before the first hook, so playables made by a hook here are left out of
    // both loops.
    for (size_t i = 1; i < count; ++i)
        if (nodes_[i].live && nodes_[i].behaviour)
            nodes_[i].behaviour->OnGraphStart(Playable(this, static_cast<uint32_t>(i), nodes_[i].generation));
    // A Play after a Stop ends here: OnGraphStart has run again, but OnBehaviourPlay belongs to
    // the first Play alone.
    if (started_) return;
    started_ = true;
    FrameData info;
    info.frameId = frameId_;
    for (size_t i = 1; i < count; ++i)
        if (nodes_[i].live && nodes_[i].behaviour)
            nodes_[i].behaviour->OnBehaviourPlay(Playable(this, static_cast<uint32_t>(i), nodes_[i].generation), info);
}

void PlayableGraph::Stop() {
    if (destroyed_ || !playing_) return;
    // Cleared before the hooks, so a Stop called from one of them returns at once.
    playing_ = false;
    const size_t count = nodes_.size();
    for (size_t i = 1; i < count; ++i)
        if (nodes_[i].live && nodes_[i].behaviour)
            nodes_[i].behaviour->OnGraphStop(Playable(this, static_cast<uint32_t>(i), nodes_[i].generation));
}

// Visits inputs depth first and calls the hook on the way back up. `mark` names the node field
// that records the last visit, so the prepare and process walks do not block each other.
template <class Hook>
void PlayableGraph::Walk(Playable p, FrameData info, int depth, int64_t Node::*mark, Hook&& hook) {
    Node* n = NodeOf(p);
    if (!n || depth > kMaxDepth || n->*mark == frameId_) return;
    // Marked before going down, so a cycle back to this playable ends at the check above, and one
    // shared by several parents is visited once, with the weights of the first path.
    n->*mark = frameId_;
    // Hooks may make playables and move the table: the node is looked up again after every call.
    for (size_t i = 0; NodeOf(p) && i < NodeOf(p)->inputs.size(); ++i) {
        // Copied, since a hook further down may move the table that holds it.
        const Input in = NodeOf(p)->inputs[i];
        FrameData sub = info;
        sub.weight = in.weight;
        // Weights multiply down the path: an input of weight 0.5 below one of 0.5 gets weight 0.5
        // and effectiveWeight 0.25. Inputs of weight 0 are still walked.
        sub.effectiveWeight = info.effectiveWeight * in.weight;
        Walk(in.source, sub, depth + 1, mark, hook);
    }
    if (PlayableBehaviour* b = NodeOf(p) ? NodeOf(p)->behaviour.get() : nullptr) hook(*b, p, info);
}

// Runs whether or not the graph is playing, and leaves the playables' own times as they are;
// deltaTime is only passed to the hooks.
void PlayableGraph::Evaluate(double deltaTime) {
    if (destroyed_) return;
    // The first evaluation is frame 1, and marks start at -1, so a new playable never counts as
    // visited.
    ++frameId_;
    FrameData info;
    info.frameId = frameId_;
    info.deltaTime = deltaTime;
    for (size_t o = 0; o < outputs_.size(); ++o)
        Walk(outputs_[o]->GetSourcePlayable(), info, 0, &Node::lastPrepared,
             [](PlayableBehaviour& b, Playable p, const FrameData& f) { b.PrepareFrame(p, f); });
    // A second full loop, so that every output is prepared before the first ProcessFrame.
    for (size_t o = 0; o < outputs_.size(); ++o) {
        Object* target = outputs_[o]->GetTarget();
        Walk(outputs_[o]->GetSourcePlayable(), info, 0, &Node::lastProcessed,
             [target](PlayableBehaviour& b, Playable p, const FrameData& f) { b.ProcessFrame(p, f, target); });
    }
}

void PlayableGraph::DestroyPlayable(Playable playable) {
    Node* n = NodeOf(playable);
    if (!n || n->dying) return;
    // Keeps a DestroyPlayable of the same playable, called from its own hook, from running the
    // hook twice. The node is still live during the hook, so the handle can be read there.
    n->dying = true;
    if (PlayableBehaviour* b = n->behaviour.get()) b->OnPlayableDestroy(playable);
    n = &nodes_[playable.index_];  // the hook may have grown the table
    n->live = false;
    n->dying = false;
    // Together with `live`, this makes handles given out earlier fail in NodeOf.
    ++n->generation;
    n->inputs.clear();
    n->behaviour.reset();
}

void PlayableGraph::Destroy() {
    if (destroyed_) return;
    // Comes first, so OnGraphStop still finds the playables alive.
    Stop();
    // The size is read again each round, so a playable made by an OnPlayableDestroy hook is
    // destroyed too; creation is refused only once destroyed_ is set below.
    for (size_t i = 1; i < nodes_.size(); ++i)
        if (nodes_[i].live) DestroyPlayable(Playable(this, static_cast<uint32_t>(i), nodes_[i].generation));
    destroyed_ = true;
    outputs_.clear();
}

}  // namespace engine
