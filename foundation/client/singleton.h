#pragma once
// The two singleton bases of the client's managers, on the engine's object model.
//
// SingletonCrossScene<T>: found in the loaded scenes or created on first use (on an object kept
// across scene loads); after the application quits it answers none. The lookup runs under one lock
// per T.
// SingletonOneScene<T>: placed in a scene, found on first use, absent once its object is destroyed.
//
// Both keep their instance as an ObjectRef, so an instance whose object has been destroyed reads as
// absent instead of dangling; SingletonOneScene also clears it in OnDestroy.

#include <mutex>
#include <string>

#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/core/type_name.h"

template <class T>
class SingletonCrossScene : public Platform::Component {
  public:
    static T* Instance() {
        if (State().applicationIsQuitting) {
            BrasskeepServer::Log::Warning("[Singleton] Instance '" + Platform::TypeName<T>() +
                                          "' already destroyed on application quit.");
            return nullptr;
        }
        std::lock_guard lock(State().lock);
        if (!State().instance && Platform::Engine::HasCurrent()) {
            Platform::Engine& engine = Platform::Engine::Current();
            State().instance = engine.FindObjectOfType<T>();
            if (engine.FindObjectsOfType<T>().size() > 1) {
                BrasskeepServer::Log::Error(
                    "[Singleton] Something went wrong, there is more than 1 singleton!");
            } else if (!State().instance) {
                Platform::GameObject& holder = engine.CreateObject("(singleton) " + Platform::TypeName<T>());
                State().instance = holder.AddComponent<T>();
                engine.DontDestroyOnLoad(holder);
                BrasskeepServer::Log::Debug("[Singleton] instance of " + Platform::TypeName<T>() + " : " +
                                            holder.ToString() + "' was created.");
            }
        }
        return State().instance.Get();
    }

    // Derived classes that override this call the base.
    void OnApplicationQuit() override { State().applicationIsQuitting = true; }

    // Forgets the instance and the quit flag, for a fresh run in tests.
    static void ResetSingletonState() {
        std::lock_guard lock(State().lock);
        State().instance = {};
        State().applicationIsQuitting = false;
    }

  private:
    struct Shared {
        Platform::ObjectRef<T> instance;
        bool applicationIsQuitting = false;
        std::mutex lock;
    };
    static Shared& State() {
        static Shared shared;
        return shared;
    }
};

template <class T>
class SingletonOneScene : public Platform::Component {
  public:
    static T* Instance() {
        if (!IsExists()) {
            BrasskeepServer::Log::Error("Singleton: Can't find object " + Platform::TypeName<T>() +
                                        " you need manualy add it to scene!");
        }
        return InstanceSlot().Get();
    }

    static bool IsExists() {
        if (!InstanceSlot() && Platform::Engine::HasCurrent()) {
            T* found = Platform::Engine::Current().FindObjectOfType<T>();
            InstanceSlot() = found;
            if (found != nullptr) {
                static_cast<SingletonOneScene<T>*>(found)->OnSingletonInit();
            }
        }
        return static_cast<bool>(InstanceSlot());
    }

    static void SetInstance(T* instance) { InstanceSlot() = instance; }

    // Derived classes that override this call the base.
    void OnDestroy() override {
        if (InstanceSlot().Get() == static_cast<T*>(this)) {
            InstanceSlot() = {};
        }
    }

  protected:
    // Called each time the instance is found anew.
    virtual void OnSingletonInit() {}

  private:
    static Platform::ObjectRef<T>& InstanceSlot() {
        static Platform::ObjectRef<T> instance;
        return instance;
    }
};
