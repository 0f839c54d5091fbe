#pragma once
// References that can die. A `Handle<T>` is a small value (engine, object index, generation,
// target) that reads as gone once its object is destroyed, by a destroy or a scene load, and
// never dangles. `Ref<T>` and `RefList<T>` are the named fields that components declare for what
// the scene assigns; using one that is unassigned, gone or too short throws a ConfigError that
// names the field. Fields register themselves with the component being constructed, so a scene
// can list every unassigned reference and short list without each component describing itself.

#include "platform/config_error.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

class Engine;
class GameObject;
class Component;

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; ///< 0 never names a live object

    friend constexpr bool operator==(ObjectId, ObjectId) = default;
};

/// True while the object `id` of `engine` exists (not destroyed, not unloaded).
bool object_alive(const Engine* engine, ObjectId id);

namespace detail {
/// The generation of the object in each slot of the engine made last (0: the slot is empty), so
/// that a handle of the game's one engine answers "does it exist" with one load and compare.
/// Handles of any other engine ask `object_alive`.
struct AliveTable {
    const Engine* engine = nullptr;
    const std::uint32_t* generations = nullptr;
    std::size_t size = 0;
};
extern AliveTable newest_alive;

inline bool alive_fast(const Engine* engine, ObjectId id) {
    const AliveTable& t = newest_alive;
    if (engine == t.engine && engine != nullptr) {
        return id.generation != 0 && id.index < t.size && t.generations[id.index] == id.generation;
    }
    return object_alive(engine, id);
}
} // namespace detail

namespace detail {
GameObject& object_of(GameObject& object);
GameObject& object_of(Component& component);
Engine& engine_of(GameObject& object);
ObjectId id_of(const GameObject& object);
} // namespace detail

template <class T> class Handle {
public:
    Handle() = default;
    Handle(T& target) // NOLINT(google-explicit-constructor): assigning a target is the point
        : engine_(&detail::engine_of(detail::object_of(target))),
          id_(detail::id_of(detail::object_of(target))), target_(&target) {}
    Handle(T* target) { // NOLINT(google-explicit-constructor)
        if (target != nullptr) {
            *this = Handle(*target);
        }
    }

    bool assigned() const { return target_ != nullptr; }
    /// The target still exists.
    bool exists() const { return target_ != nullptr && detail::alive_fast(engine_, id_); }
    /// The target, or nullptr when unassigned or gone.
    T* get() const { return exists() ? target_ : nullptr; }
    ObjectId id() const { return id_; }

    friend bool operator==(const Handle& a, const Handle& b) {
        return a.target_ == b.target_ && a.id_ == b.id_;
    }

private:
    Engine* engine_ = nullptr;
    ObjectId id_{};
    T* target_ = nullptr;
};

enum class Need : std::uint8_t { Required, Optional };

/// A named field of a component, for error messages and the scene's self-check.
class FieldBase {
public:
    FieldBase(const char* name, Need need);
    FieldBase(const FieldBase&) = delete;
    FieldBase& operator=(const FieldBase&) = delete;
    virtual ~FieldBase() = default;

    const char* name() const { return name_; }
    /// What is wrong with the field as the scene left it, or "" when nothing is.
    virtual std::string problem() const = 0;

protected:
    const char* name_;
    Need need_;
};

namespace detail {
/// The fields constructed since the last call, handed to the component that owns them.
std::vector<const FieldBase*> take_constructed_fields();
[[noreturn]] void throw_unassigned(const char* field);
[[noreturn]] void throw_gone(const char* field);
[[noreturn]] void throw_index(const char* field, std::size_t index, std::size_t size);
} // namespace detail

template <class T> class Ref final : public FieldBase {
public:
    explicit Ref(const char* name, Need need = Need::Required) : FieldBase(name, need) {}

    Ref& operator=(Handle<T> target) {
        handle_ = target;
        return *this;
    }
    Ref& operator=(T& target) { return *this = Handle<T>(target); }

    bool assigned() const { return handle_.assigned(); }
    bool exists() const { return handle_.exists(); }
    T* try_get() const { return handle_.get(); }
    const Handle<T>& handle() const { return handle_; }

    /// The target; a ConfigError naming this field when it is unassigned or gone.
    T& get() const {
        T* target = handle_.get(); // one liveness check on the hot path
        if (target == nullptr) {
            handle_.assigned() ? detail::throw_gone(name_) : detail::throw_unassigned(name_);
        }
        return *target;
    }
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }

    std::string problem() const override {
        if (need_ == Need::Optional) {
            return {};
        }
        if (!handle_.assigned()) {
            return "is unassigned";
        }
        return handle_.exists() ? std::string{} : "refers to an object that is gone";
    }

private:
    Handle<T> handle_;
};

/// A list field whose scene must give at least `needed` live entries.
template <class T> class RefList final : public FieldBase {
public:
    RefList(const char* name, std::size_t needed) : FieldBase(name, Need::Required), needed_(needed) {}

    RefList& operator=(std::vector<Handle<T>> entries) {
        entries_ = std::move(entries);
        return *this;
    }
    RefList& operator=(std::initializer_list<Handle<T>> entries) {
        entries_.assign(entries);
        return *this;
    }
    void push_back(Handle<T> entry) { entries_.push_back(entry); }

    std::size_t size() const { return entries_.size(); }
    std::size_t needed() const { return needed_; }

    /// Entry `i`; a ConfigError naming the field when the list is too short or the entry gone.
    T& operator[](std::size_t i) const {
        if (i >= entries_.size()) {
            detail::throw_index(name_, i, entries_.size());
        }
        const Handle<T>& h = entries_[i];
        T* target = h.get();
        if (target == nullptr) {
            h.assigned() ? detail::throw_gone(name_) : detail::throw_unassigned(name_);
        }
        return *target;
    }
    const std::vector<Handle<T>>& handles() const { return entries_; }

    std::string problem() const override {
        if (entries_.size() < needed_) {
            return "has " + std::to_string(entries_.size()) + " entries, needs " +
                   std::to_string(needed_);
        }
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].exists()) {
                return "entry " + std::to_string(i) + " is unassigned or gone";
            }
        }
        return {};
    }

private:
    std::vector<Handle<T>> entries_;
    std::size_t needed_;
};

} // namespace platform
