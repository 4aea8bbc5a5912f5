// The list pages (enquiries, customers, documents, products, purchase
// orders) keep their state in the address: ?page=, and the view, search or
// type of the list. Reload, Back and a shared link therefore show the same
// rows. This script:
// - builds the pager (first, previous, numbered pages, next, last, "page X of
//   Y") from the row count at /counts/{list};
// - loads another page or a search in place and records it in the address
//   (pushState for pages, replaceState while typing), and follows Back;
// - marks the current view (Current / Archived enquiries, document type);
// - keeps the CSV download link pointing at what the list shows;
// - fills the product and purchase-order tables page by page from the JSON
//   interface;
// - marks the list's search box as the one "/" puts the cursor in.
// Each list page holds one element with data-list and these attributes:
//   data-list         name of the list for /counts/ ("enquiries", ...)
//   data-path         address of the page ("/enquiries")
//   data-target       selector of the table block the server replaces
//   data-search-path  fragment address for a search ("/enquiries/search")
//   data-search-param name of the search parameter ("search" or "q")
//   data-keep         other parameters that belong to the view ("archived type")
//   data-page-size    rows per page
//   data-api, data-search-api  (JSON lists) where the rows come from
//   data-view-path    fragment address of a filtered or sorted view
//                     ("/lists/enquiries"), used when the address holds one
//                     of data-view-params ("status from to sort dir ...")
//   data-always-view  load the view even with no parameter (its table shows
//                     more than the plain list's)
// Headings with data-sort sort the view (again: the other way round), a form
// with data-list-filters holds the filters, and the pager gets a page box.
(function () {
  "use strict";

  var root = null;

  function cfg(name) { return root.getAttribute("data-" + name) || ""; }

  function currentParams() { return new URLSearchParams(window.location.search); }

  function pageOf(params) {
    // The server's rule: a signed decimal number, 1 when absent, unreadable or below 1.
    var s = params.get("page") || "";
    if (!/^[+-]?\d+$/.test(s)) return 1;
    var p = parseInt(s, 10);
    return p < 1 ? 1 : p;
  }

  function viewKeys() { return cfg("view-params").split(" ").filter(Boolean); }

  // Whether the address asks for a view rather than the plain list.
  function isView(params) {
    if (!cfg("view-path")) return false;
    if (root.hasAttribute("data-always-view")) return true;
    return viewKeys().some(function (k) { return (params.get(k) || "").trim() !== ""; });
  }

  // The parameters that describe the list (without the page).
  function listParams(params) {
    var out = new URLSearchParams();
    var search = (params.get(cfg("search-param")) || "").trim();
    if (isView(params)) {
      // A view combines everything: its filters, the search and the view.
      [cfg("search-param")].concat(cfg("keep").split(" "), viewKeys()).forEach(function (k) {
        var v = k && (params.get(k) || "").trim();
        if (v) out.set(k, v);
      });
      return out;
    }
    if (search) {
      out.set(cfg("search-param"), search);
      return out;  // a search covers current rows only: it drops the view
    }
    cfg("keep").split(" ").forEach(function (k) {
      if (k && params.get(k)) out.set(k, params.get(k));
    });
    return out;
  }

  function withPage(params, page) {
    var out = new URLSearchParams(params);
    if (page > 1) out.set("page", String(page)); else out.delete("page");
    return out;
  }

  function address(params) {
    var q = params.toString();
    return cfg("path") + (q ? "?" + q : "");
  }

  // ---- the pager --------------------------------------------------------

  var countCache = {};

  function fetchCount(params) {
    var key = params.toString();
    if (countCache[key] !== undefined) return Promise.resolve(countCache[key]);
    return fetch("/counts/" + cfg("list") + (key ? "?" + key : ""))
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (j) {
        // A search's count stops past a bound ({"total": 10000, "more": true}).
        countCache[key] = j ? (j.more ? { atLeast: j.total } : j.total) : null;
        return countCache[key];
      })
      .catch(function () { return null; });
  }

  function link(cls, text, page, params, current, label) {
    var a = document.createElement("a");
    a.className = cls;
    a.textContent = text;
    a.href = address(withPage(params, page));
    a.setAttribute("data-page", String(page));
    if (label) a.setAttribute("aria-label", label);
    if (current) {
      a.classList.add("is-current");
      a.setAttribute("aria-current", "page");
    }
    return a;
  }

  function disabled(cls, text) {
    var span = document.createElement("span");
    span.className = cls + " is-disabled";
    span.textContent = text;
    span.setAttribute("aria-disabled", "true");
    return span;
  }

  function item(child) {
    var li = document.createElement("li");
    li.appendChild(child);
    return li;
  }

  function ellipsis() {
    var s = document.createElement("span");
    s.className = "pagination-ellipsis";
    s.innerHTML = "&hellip;";
    return s;
  }

  // Rebuilds the pager of the table block from the row count; until the
  // count arrives (or when it cannot be had) the server's simple pager stays.
  function buildPager(block, params, page) {
    var nav = block && block.querySelector("[data-pager]");
    if (!nav) return;
    var noun = cfg("noun") || "rows";
    fetchCount(params).then(function (total) {
      if (total === null || !nav.isConnected) return;
      if (typeof total === "object") {
        // More rows than were counted: say so, and keep the server's pager,
        // which knows whether a next page exists.
        var more = document.createElement("p");
        more.className = "pager-summary has-text-grey is-size-7";
        more.setAttribute("data-pager-summary", "");
        more.textContent = "Page " + page + " · more than " + total.atLeast.toLocaleString("en-AU") + " " + noun;
        nav.parentNode.insertBefore(more, nav);
        var stale = block.querySelectorAll("[data-pager-summary]");
        for (var k = 0; k < stale.length - 1; k++) stale[k].remove();
        return;
      }
      var size = parseInt(cfg("page-size"), 10) || 20;
      var pages = Math.max(1, Math.ceil(total / size));
      nav.textContent = "";
      nav.className = "pagination is-small is-centered";
      var summary = document.createElement("p");
      summary.className = "pager-summary has-text-grey is-size-7";
      summary.setAttribute("data-pager-summary", "");
      summary.textContent = "Page " + page + " of " + pages + " · " + total.toLocaleString("en-AU") + " " +
        (total === 1 ? cfg("noun-one") || noun : noun);
      nav.parentNode.insertBefore(summary, nav);
      var old = block.querySelectorAll("[data-pager-summary]");
      for (var i = 0; i < old.length - 1; i++) old[i].remove();
      // One page and on it: the summary says all there is to say.
      if (pages === 1 && page === 1) return;
      nav.appendChild(page > 1 ? link("pagination-previous", "Previous", Math.min(page - 1, pages), params)
                               : disabled("pagination-previous", "Previous"));
      nav.appendChild(page < pages ? link("pagination-next", "Next", page + 1, params)
                                   : disabled("pagination-next", "Next"));
      var list = document.createElement("ul");
      list.className = "pagination-list";
      var shown = {};
      [1, page - 1, page, page + 1, pages].forEach(function (p) { if (p >= 1 && p <= pages) shown[p] = true; });
      if (page > pages) shown[page] = true;
      var last = 0;
      Object.keys(shown).map(Number).sort(function (a, b) { return a - b; }).forEach(function (p) {
        if (last && p > last + 1) list.appendChild(item(ellipsis()));
        var label = p === 1 ? "First page, page 1" : p === pages ? "Last page, page " + p : "Page " + p;
        list.appendChild(item(link("pagination-link", String(p), p, params, p === page, label)));
        last = p;
      });
      nav.appendChild(list);
      nav.appendChild(pageBox(params, page, pages));
    });
  }

  // "Go to page [  ]": a jump straight to any page of a long list.
  function pageBox(params, page, pages) {
    var form = document.createElement("form");
    form.className = "page-jump";
    form.setAttribute("data-no-unsaved-warning", "");
    var label = document.createElement("label");
    label.className = "is-size-7";
    label.textContent = "Go to page ";
    var input = document.createElement("input");
    input.className = "input is-small";
    input.type = "number";
    input.min = "1";
    input.max = String(pages);
    input.value = String(page);
    input.setAttribute("aria-label", "Go to page, 1 to " + pages);
    label.appendChild(input);
    var go = document.createElement("button");
    go.className = "button is-small";
    go.type = "submit";
    go.textContent = "Go";
    form.appendChild(label);
    form.appendChild(go);
    form.addEventListener("submit", function (ev) {
      ev.preventDefault();
      var n = parseInt(input.value, 10);
      if (!(n >= 1)) n = 1;
      if (n > pages) n = pages;
      show(withPage(params, n), "push");
    });
    return form;
  }

  // ---- sorting and filters ----------------------------------------------

  // Turns the view's sortable headings into links that sort by them.
  function decorateHeadings(params) {
    if (!cfg("view-path")) return;
    var lp = listParams(params);
    var sort = params.get("sort") || "", desc = params.get("dir") === "desc";
    document.querySelectorAll(cfg("target") + " th[data-sort]").forEach(function (th) {
      var key = th.getAttribute("data-sort");
      var a = th.querySelector("a.sort-link");
      if (!a) {
        a = document.createElement("a");
        a.className = "sort-link";
        a.textContent = th.textContent;
        th.textContent = "";
        th.appendChild(a);
      }
      var p = new URLSearchParams(lp);
      p.set("sort", key);
      var on = sort === key;
      if (on && !desc) p.set("dir", "desc"); else p.delete("dir");
      a.href = address(p);
      a.setAttribute("data-sort-link", "");
      th.setAttribute("aria-sort", on ? (desc ? "descending" : "ascending") : "none");
      a.title = "Sort by " + a.textContent + (on && !desc ? ", descending" : "");
      a.classList.toggle("is-sorted", on);
      a.classList.toggle("is-desc", on && desc);
    });
  }

  function filterForm() { return document.querySelector("[data-list-filters]"); }

  function syncFilters(lp) {
    var form = filterForm();
    if (!form) return;
    Array.prototype.forEach.call(form.elements, function (el) {
      if (!el.name || document.activeElement === el) return;
      el.value = lp.get(el.name) || "";
    });
    var clear = form.querySelector("[data-clear-filters]");
    if (clear) clear.href = address(new URLSearchParams(cfg("keep").split(" ").reduce(function (acc, k) {
      if (k && lp.get(k)) acc[k] = lp.get(k);
      return acc;
    }, {})));
  }

  // The address with the filter form's values in place of the old ones.
  function filteredParams() {
    var p = listParams(currentParams());
    var form = filterForm();
    Array.prototype.forEach.call(form.elements, function (el) {
      if (!el.name) return;
      var v = (el.value || "").trim();
      if (v) p.set(el.name, v); else p.delete(el.name);
    });
    return p;
  }

  function wireFilters() {
    var form = filterForm();
    if (!form || form.dataset.wired) return;
    form.dataset.wired = "1";
    syncFilters(listParams(currentParams()));
    var timer = null;
    var apply = function () { clearTimeout(timer); show(filteredParams(), "push"); };
    form.addEventListener("change", apply);
    form.addEventListener("input", function (ev) {
      if (ev.target.type !== "search" && ev.target.type !== "text") return;
      clearTimeout(timer);
      timer = setTimeout(apply, 400);
    });
    form.addEventListener("submit", function (ev) { ev.preventDefault(); apply(); });
    form.addEventListener("click", function (ev) {
      var clear = ev.target.closest("[data-clear-filters]");
      if (!clear) return;
      ev.preventDefault();
      show(new URL(clear.href, window.location.href).searchParams, "push");
    });
  }

  // ---- loading a page of the list in place ------------------------------

  function fragmentAddress(params) {
    if (isView(params)) {
      var vq = params.toString();
      return cfg("view-path") + (vq ? "?" + vq : "");
    }
    var search = params.get(cfg("search-param"));
    var base = search ? cfg("search-path") : cfg("path");
    var q = params.toString();
    return base + (q ? "?" + q : "");
  }

  function sync(params) {
    var page = pageOf(params);
    var lp = listParams(params);
    // The view the list shows: Current unless the address asks for archived
    // rows (a search always shows current ones).
    var views = Array.prototype.map.call(document.querySelectorAll("[data-view]"), function (el) {
      return el.getAttribute("data-view");
    });
    document.querySelectorAll("[data-view]").forEach(function (el) {
      var key = el.getAttribute("data-view-param") || "archived";
      var want = el.getAttribute("data-view");
      // A value the page does not know (archived=TRUE) shows the default view, as the server does.
      var have = lp.get(key) || "";
      if (views.indexOf(have) < 0) have = "";
      var on = have === want;
      (el.closest("li") || el).classList.toggle("is-active", on);
      el.classList.toggle("is-selected", on);
      el.classList.toggle("is-link", on && el.classList.contains("button"));
      if (on) el.setAttribute("aria-current", "page"); else el.removeAttribute("aria-current");
    });
    document.querySelectorAll("[data-show-when]").forEach(function (el) {
      var parts = el.getAttribute("data-show-when").split("=");
      el.hidden = (lp.get(parts[0]) || "") !== (parts[1] || "");
    });
    document.querySelectorAll("a[data-export]").forEach(function (a) {
      var q = lp.toString();
      a.href = a.getAttribute("data-export") + (q ? "?" + q : "");
    });
    var input = root.querySelector("[data-list-search]");
    var search = params.get(cfg("search-param")) || "";
    if (input && document.activeElement !== input) input.value = search;
    syncFilters(lp);
    return { page: page, list: lp };
  }

  function show(params, how) {
    var state = sync(params);
    var full = withPage(state.list, state.page);
    if (how === "push") history.pushState({ list: true }, "", address(full));
    if (how === "replace") history.replaceState({ list: true }, "", address(full));
    if (cfg("api")) return loadJSON(full, state);
    var target = document.querySelector(cfg("target"));
    if (target) target.classList.add("is-loading-list");
    return htmx.ajax("GET", fragmentAddress(full), { target: cfg("target"), swap: "outerHTML" }).then(function () {
      buildPager(document.querySelector(cfg("target")), state.list, state.page);
      decorateHeadings(full);
    });
  }

  // ---- JSON lists (products, purchase orders) ---------------------------

  // The text of one JSON member, as forms.js shows it.
  function cellText(v, isDate) { return window.kez.cellText(v, isDate); }

  function loadJSON(params, state) {
    var block = document.querySelector(cfg("target"));
    var table = block.querySelector("table");
    var size = parseInt(cfg("page-size"), 10) || 20;
    var search = params.get(cfg("search-param"));
    var q = new URLSearchParams();
    if (search) q.set("q", search);
    q.set("limit", String(size));
    q.set("offset", String((state.page - 1) * size));
    var url = (search ? cfg("search-api") : cfg("api")) + "?" + q.toString();
    block.classList.add("is-loading-list");
    return fetch(url).then(function (r) { return r.ok ? r.json() : []; }).then(function (rows) {
      var body = table.tBodies[0], tpl = table.querySelector("template");
      body.textContent = "";
      (rows || []).forEach(function (rec) {
        var tr = tpl.content.firstElementChild.cloneNode(true);
        tr.querySelectorAll("[data-field]").forEach(function (cell) {
          cell.textContent = cellText(rec[cell.dataset.field], cell.hasAttribute("data-date"));
        });
        tr.querySelectorAll("[data-href]").forEach(function (a) {
          a.href = a.dataset.href.replace("{id}", encodeURIComponent(rec.id));
        });
        body.appendChild(tr);
      });
      if (!rows || rows.length === 0) {
        var tr = document.createElement("tr"), td = document.createElement("td");
        td.colSpan = table.tHead.rows[0].cells.length;
        td.className = "has-text-centered has-text-grey";
        td.textContent = search ? "Nothing found for “" + search + "”." : "Nothing here yet.";
        tr.appendChild(td);
        body.appendChild(tr);
      }
      block.classList.remove("is-loading-list");
      buildPager(block, state.list, state.page);
    });
  }

  // ---- wiring -----------------------------------------------------------

  function start() {
    root = document.querySelector("[data-list]");
    if (!root) return;
    var params = currentParams();
    var needsLoad = !!cfg("api") || !!(params.get(cfg("search-param")) || "").trim() || isView(params);
    if (needsLoad) {
      show(params, "replace");
    } else {
      var state = sync(params);
      buildPager(document.querySelector(cfg("target")), state.list, state.page);
      decorateHeadings(params);
    }
    wireFilters();
    // The filter bar may arrive after the page (loaded by htmx).
    document.addEventListener("htmx:afterSettle", wireFilters);
    // A table swapped in after the load's promise settled gets its sort links too.
    document.addEventListener("htmx:afterSettle", function () { decorateHeadings(currentParams()); });

    // Pager links and view switches load in place and go into the history.
    root.addEventListener("click", function (ev) {
      var a = ev.target.closest("a[href]");
      if (!a || ev.defaultPrevented || ev.button !== 0 || ev.metaKey || ev.ctrlKey || ev.shiftKey || ev.altKey) return;
      if (!a.closest("[data-pager]") && !a.hasAttribute("data-sort-link")) return;
      var url = new URL(a.href, window.location.href);
      if (url.pathname !== cfg("path")) return;
      ev.preventDefault();
      show(url.searchParams, "push").then(function () {
        var top = root.querySelector(cfg("target"));
        if (top && top.getBoundingClientRect().top < 0) top.scrollIntoView();
      });
    });

    var input = root.querySelector("[data-list-search]");
    // A search box inside the filter bar goes with the other filters.
    if (input && !input.closest("[data-list-filters]")) {
      var timer = null;
      var run = function () {
        var p = new URLSearchParams();
        var v = input.value.trim();
        if (isView(currentParams())) {
          // In a view the search narrows the filtered rows further.
          p = listParams(currentParams());
          if (v) p.set(cfg("search-param"), v); else p.delete(cfg("search-param"));
        } else if (v) p.set(cfg("search-param"), v);
        else listParams(currentParams()).forEach(function (val, key) { if (key !== cfg("search-param")) p.set(key, val); });
        show(p, "replace");
      };
      input.addEventListener("input", function () { clearTimeout(timer); timer = setTimeout(run, 300); });
      var form = input.closest("form");
      if (form) form.addEventListener("submit", function (ev) { ev.preventDefault(); clearTimeout(timer); run(); });
    }

    window.addEventListener("popstate", function () { show(currentParams(), null); });

    // forms.js sends "/" to the box marked so.
    if (input) input.setAttribute("data-search-shortcut", "");
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
