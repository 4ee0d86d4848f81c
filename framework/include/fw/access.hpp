#pragma once
// The access authority: the run-time gate over the permission catalogues and the grant table.
// The framework asks it about every page call (check_call_access); the file-access plugin asks it
// for the global scope of its module. It is only read after construction.
#include <cstddef>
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

// One page call as the gate sees it. The texts are the caller's.
struct CallSite {
  std::string_view command;
  std::string_view window;
  std::string_view webview;
  const OriginKind& origin;
};

// The grants of a key that fit a call, in list order: a view into the authority's table that is
// valid while the authority and the call's texts are.
class AdmittedGrants {
 public:
  class iterator {
   public:
    using value_type = CommandGrant;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const CommandGrant& operator*() const { return *at_; }
    const CommandGrant* operator->() const { return at_; }
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    friend class AdmittedGrants;
    iterator(const AdmittedGrants* view, const CommandGrant* at) : view_(view), at_(at) { skip(); }
    void skip();
    const AdmittedGrants* view_ = nullptr;
    const CommandGrant* at_ = nullptr;
  };

  AdmittedGrants() = default;
  [[nodiscard]] iterator begin() const { return {this, list_.data()}; }
  [[nodiscard]] iterator end() const { return {this, list_.data() + list_.size()}; }
  [[nodiscard]] bool empty() const { return begin() == end(); }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }

 private:
  friend class AccessAuthority;
  AdmittedGrants(const AccessAuthority* authority, std::span<const CommandGrant> list, const CallSite& call)
      : authority_(authority), list_(list), window_(call.window), webview_(call.webview), origin_(&call.origin) {}
  const AccessAuthority* authority_ = nullptr;
  std::span<const CommandGrant> list_;
  std::string_view window_;
  std::string_view webview_;
  const OriginKind* origin_ = nullptr;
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
  // view.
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
  friend class AdmittedGrants;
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
