/*
 * Turns pointers to members into constant tables that the serializer can walk without knowing the
 * classes. For each member a set of plain functions is generated that casts the Serializable back
 * to its class and hands the member to the codec of its type; the field entry points at that set.
 * The class entry adds the link to the base class's table, a factory, the class id and a bit mask
 * of the used codes. The tables hold pointers to names, fields and operations, so all of these
 * need static storage.
 */
#pragma once
// The building blocks of a class's field table; include in the .cpp that defines the table.
//
//   const ClassInfo& DamageAction::StaticClassInfo() {
//       static constexpr FieldInfo fields[] = {
//           BK_FIELD(DamageAction, damage, {.code = 0, .name = "damage"}),
//           BK_PRIVATE_FIELD(DamageAction, rolls, {.code = 1, .isOptional = true}),
//       };
//       static constexpr ClassInfo info = MakeClassInfo<DamageAction, Action>(
//           "DamageAction", "BrasskeepServer.Actions.DamageAction", fields);
//       return info;
//   }
//   BK_REGISTER_SENDABLE(DamageAction)

#include <cstdint>
#include <type_traits>

#include "foundation/serializer/class_info.h"
#include "foundation/serializer/codec.h"

namespace BrasskeepServer {

namespace serializer_detail {

// Splits a pointer-to-member type into its class and member type, so that a field is described by
// the pointer alone.
template <typename P>
struct MemberPointer;
template <typename C, typename T>
struct MemberPointer<T C::*> {
    using Class = C;
    using Type = T;
};

// Enumerations stored as std::int32_t count as well, because the serializer copies such members as
// four raw bytes. An enumeration over another type goes through its codec.
template <typename T>
constexpr bool IsInt32Member() {
    if constexpr (std::is_enum_v<T>) {
        return std::is_same_v<std::underlying_type_t<T>, std::int32_t>;
    } else {
        return std::is_same_v<T, std::int32_t>;
    }
}

// The casts are unchecked: the object must be a C or derive from it, which holds when the table
// belongs to the object's own class chain.
template <auto M>
struct FieldAccess {
    using C = typename MemberPointer<decltype(M)>::Class;
    using T = typename MemberPointer<decltype(M)>::Type;
    using TCodec = Codec<T>;
    // False both when the codec has no isFileKind and when that is false.
    static constexpr bool kFile = requires { requires TCodec::isFileKind; };
    static constexpr bool kInt32 = IsInt32Member<T>();

    static bool ToWire(const Serializable& o, DataValue& out) {
        return TCodec::ToWire(static_cast<const C&>(o).*M, out);
    }
    // A null `in` stands for an optional field that was not received; the codec decides what the
    // member becomes.
    static void FromWire(Serializable& o, const DataValue* in) {
        TCodec::FromWire(static_cast<C&>(o).*M, in);
    }
    static void FromWireMove(Serializable& o, DataValue* in) { TCodec::FromWire(static_cast<C&>(o).*M, in); }
    // The serializer subtracts the object's address from this one to learn the member's offset,
    // then skips the call for later objects.
    static const void* Int32Member(const Serializable& o) { return &(static_cast<const C&>(o).*M); }
    static void ToText(const Serializable& o, int level, std::string& out) {
        TCodec::ToText(static_cast<const C&>(o).*M, level, out);
    }
    static FileValue ToFile(const Serializable& o) {
        if constexpr (kFile) {
            return TCodec::ToFile(static_cast<const C&>(o).*M);
        } else {
            // Needed so that the function compiles for codecs without a file form; the table holds
            // a null pointer instead of it.
            return FileValue{};
        }
    }
    static bool FromFile(Serializable& o, const FileValue& in) {
        if constexpr (kFile) {
            return TCodec::FromFile(static_cast<C&>(o).*M, in);
        } else {
            return false;
        }
    }
    static bool FromFileMove(Serializable& o, FileValue& in) {
        if constexpr (kFile) {
            return TCodec::FromFile(static_cast<C&>(o).*M, std::move(in));
        } else {
            return false;
        }
    }

    // One object per member pointer, so two marks on the same member share its address; the text
    // dump uses that to print the member once. The kind names are string literals, which makes
    // data() null-terminated.
    static constexpr FieldOps ops = {
        &ToWire,
        &FromWire,
        &FromWireMove,
        &ToText,
        kFile ? &ToFile : nullptr,
        kFile ? &FromFile : nullptr,
        kFile ? &FromFileMove : nullptr,
        KindName(TCodec::kind).data(),
        kInt32 ? &Int32Member : nullptr,
    };
};

}  // namespace serializer_detail

// No base class: the class is a root of the field-table chain.
struct NoBase {};
// The class itself carries the SendableClassAttribute mark.
struct SendableClassAttribute {};

template <auto M>
constexpr FieldInfo MakeField(const char* memberName, DataAttribute mark, bool isPublic) {
    return FieldInfo{memberName, mark, isPublic, &serializer_detail::FieldAccess<M>::ops};
}

template <typename C, typename Base = NoBase>
constexpr ClassInfo MakeClassInfo(const char* shortName, const char* fullName,
                                  std::span<const FieldInfo> fields, bool declaresSendable = false) {
    static_assert(std::is_base_of_v<Serializable, C>);
    static_assert(std::is_same_v<Base, NoBase> || std::is_base_of_v<Base, C>,
                  "the table's base must be a base");
    // The base is kept as a function and not as a reference, so its table is fetched only when a
    // walk needs it.
    const ClassInfo& (*base)() = nullptr;
    if constexpr (!std::is_same_v<Base, NoBase>) {
        base = &Base::StaticClassInfo;
    }
    std::unique_ptr<Serializable> (*create)() = nullptr;
    // Abstract classes and those without a default constructor keep a null factory; they can be
    // bases or be filled in place, but reading a new object of one throws.
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
        create = +[]() -> std::unique_ptr<Serializable> { return std::make_unique<C>(); };
    }
    std::uint64_t mask[4] = {};
    bool distinct = true;
    for (const FieldInfo& f : fields) {
        // The upper two bits of the code pick the word and the lower six the bit: code 70 is bit 6
        // of word 1. A bit that is already set means the class uses a code twice, which is
        // recorded and not refused.
        const std::uint64_t bit = std::uint64_t{1} << (f.mark.code & 63);
        if ((mask[f.mark.code >> 6] & bit) != 0) {
            distinct = false;
        }
        mask[f.mark.code >> 6] |= bit;
    }
    return ClassInfo{shortName,
                     fullName,
                     base,
                     fields,
                     declaresSendable,
                     SendableClassIdOf(shortName),
                     create,
                     {mask[0], mask[1], mask[2], mask[3]},
                     distinct};
}

// The tag argument stands for `true`, so a marked class reads as such at the place of its table.
template <typename C, typename Base = NoBase>
constexpr ClassInfo MakeClassInfo(const char* shortName, const char* fullName,
                                  std::span<const FieldInfo> fields, SendableClassAttribute) {
    return MakeClassInfo<C, Base>(shortName, fullName, fields, true);
}

// Makes the class creatable from its SendableClassId; throws at start-up when the class has no id
// in the table or another class holds its id.
bool RegisterSendableClass(const ClassInfo& info);

}  // namespace BrasskeepServer

// The braces of the mark contain commas, which split it into several macro arguments; __VA_ARGS__
// joins them again. Naming a private member needs the expansion to stand inside a member function
// of the class.
#define BK_FIELD(Class, member, ...) \
    ::BrasskeepServer::MakeField<&Class::member>(#member, ::BrasskeepServer::DataAttribute __VA_ARGS__, true)
// The `false` keeps the field out of the file form, even when the mark has a name; the wire form
// carries it all the same.
#define BK_PRIVATE_FIELD(Class, member, ...) \
    ::BrasskeepServer::MakeField<&Class::member>(#member, ::BrasskeepServer::DataAttribute __VA_ARGS__, false)

// Two steps are needed: with a single one, ## would paste the word __LINE__ and not its number.
#define BK_SERIALIZER_CONCAT_(a, b) a##b
#define BK_SERIALIZER_CONCAT(a, b) BK_SERIALIZER_CONCAT_(a, b)
// In the class's .cpp: the class joins the id registry whenever the class is linked in.
#define BK_REGISTER_SENDABLE(Class)                                                    \
    namespace {                                                                        \
    [[maybe_unused]] const bool BK_SERIALIZER_CONCAT(bkSendableRegistered, __LINE__) = \
        ::BrasskeepServer::RegisterSendableClass(Class::StaticClassInfo());            \
    }
