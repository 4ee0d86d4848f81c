#pragma once
// The access authority: the run-time gate over the permission catalogues and the grant table.
// The framework asks it about every page call (check_call_access); the file-access plugin asks it
// for the global scope of its module. It is only read after construction.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fw/permissions.hpp"

namespace fw {

// The framework's own channel-data fetch command; it is never refused by the table.
inline constexpr std::string_view channel_fetch_command = "plugin:__channel__|fetch";

class AccessAuthority;

// The grants of a key that fit a call, in list order: a view into the authority's table, valid
// while the authority is. Each grant is judged once, when the call is checked.
class AdmittedGrants {
 public:
  static constexpr std::size_t max_grants = 64;  // of one key; further grants of a key admit nothing

  class iterator {
   public:
    using value_type = CommandGrant;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const CommandGrant& operator*() const { return list_[index_]; }
    const CommandGrant* operator->() const { return &list_[index_]; }
    iterator& operator++() {
      ++index_;
      skip();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }

   private:
    friend class AdmittedGrants;
    iterator(std::span<const CommandGrant> list, std::uint64_t fits, std::size_t index)
        : list_(list), fits_(fits), index_(index) {
      skip();
    }
    void skip() {
      while (index_ < list_.size() && (fits_ >> index_ & 1u) == 0) ++index_;
    }
    std::span<const CommandGrant> list_;
    std::uint64_t fits_ = 0;
    std::size_t index_ = 0;
  };

  AdmittedGrants() = default;
  [[nodiscard]] iterator begin() const { return {list_, fits_, 0}; }
  [[nodiscard]] iterator end() const { return {list_, fits_, list_.size()}; }
  [[nodiscard]] bool empty() const { return fits_ == 0; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(std::popcount(fits_)); }

 private:
  friend class AccessAuthority;
  AdmittedGrants(std::span<const CommandGrant> list, std::uint64_t fits) : list_(list), fits_(fits) {}
  std::span<const CommandGrant> list_;
  std::uint64_t fits_ = 0;  // bit i: grant i fits
};

// What the gate decided about one call.
struct AccessDecision {
  enum class Outcome { NoGrantNeeded, Admitted, Refused };
  Outcome outcome = Outcome::Refused;
  AdmittedGrants grants;  // for Admitted: the grants that fit, at least one

  [[nodiscard]] bool goes_on() const { return outcome != Outcome::Refused; }
};

class AccessAuthority {
 public:
  AccessAuthority(ManifestMap manifests, GrantTable grants);
  AccessAuthority(const AccessAuthority& other);
  AccessAuthority& operator=(const AccessAuthority& other);
  AccessAuthority(AccessAuthority&&) noexcept = default;
  AccessAuthority& operator=(AccessAuthority&&) noexcept = default;

  // The gate's rule for one call: a "plugin:" command other than the channel fetch needs a grant,
  // and so does one of the application's own commands from a remote origin or when the
  // application declares a catalogue of its own; a call that needs one is refused when its key is
  // denied or absent, or when none of the key's grants fits its origin kind and its window or web
  // view. (A key holds at most AdmittedGrants::max_grants grants that count; the generated tables
  // hold one or two.)
  [[nodiscard]] AccessDecision check_call_access(std::string_view command, std::string_view window,
                                                 std::string_view webview, const OriginKind& origin) const;

  // The global scope stored under a module name (such as "fs"), or nothing.
  [[nodiscard]] const ScopeRecord* global_scope(std::string_view module) const;

  [[nodiscard]] const ManifestMap& manifests() const { return manifests_; }
  [[nodiscard]] const GrantTable& grants() const { return grants_; }

  bool operator==(const AccessAuthority& other) const {
    return manifests_ == other.manifests_ && grants_ == other.grants_;
  }

 private:
  [[nodiscard]] bool grant_fits(const CommandGrant& grant, std::string_view window, std::string_view webview,
                                const OriginKind& origin) const;
  void index();

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  ManifestMap manifests_;
  GrantTable grants_;
  // allowedCommands by key, so that a lookup costs the same however many keys the table holds.
  std::unordered_map<std::string_view, std::span<const CommandGrant>, TextHash, std::equal_to<>> allowed_;
  // The URL patterns of remote grants, compiled once with the table; a text that does not compile
  // admits nothing.
  std::map<std::string, std::optional<GlobPattern>, std::less<>> url_patterns_;
};

}  // namespace fw
