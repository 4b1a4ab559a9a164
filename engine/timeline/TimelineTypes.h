#pragma once
// The track, clip, marker and behaviour types timeline assets may name. A timeline that names a type not
// registered here is refused, with the type's name; a field a type does not know is skipped with a warning.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/FieldSetters.h"
#include "engine/timeline/Timeline.h"

namespace engine {

class TimelineTypeRegistry {
public:
    template <class B>
    struct Type {
        std::function<std::unique_ptr<B>()> factory;
        fields::Members<B> fields;

        // A field of a member of the concrete type T.
        template <class T, class F>
        Type& Field(std::string name, F T::*member) {
            fields[std::move(name)] = [setter = fields::Value<T>(member)](B& b, const FieldValue& v) {
                auto* t = dynamic_cast<T*>(&b);
                return t && setter(*t, v);
            };
            return *this;
        }
        // A field with a setter of its own.
        Type& Field(std::string name, fields::MemberSetter<B> setter) {
            fields[std::move(name)] = std::move(setter);
            return *this;
        }
    };

    // The registry timelines are read with by default. Group tracks ("GroupTrack") are always known.
    static TimelineTypeRegistry& Default();
    TimelineTypeRegistry();

    template <class T>
    Type<TrackAsset>& AddTrack(std::string name) {
        return tracks_[std::move(name)] = Type<TrackAsset>{[] { return std::make_unique<T>(); }, {}};
    }
    template <class T>
    Type<ClipAsset>& AddClip(std::string name) {
        return clips_[std::move(name)] = Type<ClipAsset>{[] { return std::make_unique<T>(); }, {}};
    }
    template <class T>
    Type<Marker>& AddMarker(std::string name) {
        return markers_[std::move(name)] = Type<Marker>{[] { return std::make_unique<T>(); }, {}};
    }
    template <class T>
    Type<PlayableBehaviour>& AddBehaviour(std::string name) {
        return behaviours_[std::move(name)] = Type<PlayableBehaviour>{[] { return std::make_unique<T>(); }, {}};
    }

    const Type<TrackAsset>* FindTrack(std::string_view name) const { return Find(tracks_, name); }
    const Type<ClipAsset>* FindClip(std::string_view name) const { return Find(clips_, name); }
    const Type<Marker>* FindMarker(std::string_view name) const { return Find(markers_, name); }
    const Type<PlayableBehaviour>* FindBehaviour(std::string_view name) const { return Find(behaviours_, name); }

private:
    template <class M>
    static const typename M::mapped_type* Find(const M& map, std::string_view name) {
        auto it = map.find(name);
        return it == map.end() ? nullptr : &it->second;
    }
    std::map<std::string, Type<TrackAsset>, std::less<>> tracks_;
    std::map<std::string, Type<ClipAsset>, std::less<>> clips_;
    std::map<std::string, Type<Marker>, std::less<>> markers_;
    std::map<std::string, Type<PlayableBehaviour>, std::less<>> behaviours_;
};

}  // namespace engine
