// Page API of the file-access plugin: __BRENVO__.fs. Paths are absolute (see __BRENVO__.path);
// the plugin answers only for paths inside the file scope granted to the page.
(() => {
  "use strict";
  const api = window.__BRENVO__;
  if (api === null || typeof api !== "object" || Object.prototype.hasOwnProperty.call(api, "fs")) return;
  const internals = window.__BRENVO_INTERNALS__;
  if (internals === undefined) return;
  const { invoke, Resource } = api.core;
  const { callback, unregisterCallback } = internals;
  const call = (command, args) => invoke(`plugin:fs|${command}`, args);

  // Bytes that a page sends travel as arrays of byte values.
  const byteArray = (data) =>
    Array.from(typeof data === "string" ? new TextEncoder().encode(data)
      : data instanceof ArrayBuffer ? new Uint8Array(data) : data);

  // A file's bytes come back as base64 text, turned into bytes once here.
  const fromBase64 = typeof Uint8Array.fromBase64 === "function"
    ? (text) => Uint8Array.fromBase64(text)
    : (text) => {
      const binary = atob(text);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return bytes;
    };

  // A large file comes in parts, {data, offset, size, version}, each asked for by its offset.
  async function readFile(path) {
    let part = await call("read_file", { path });
    if (typeof part === "string") return fromBase64(part);
    const bytes = new Uint8Array(part.size);
    const { version } = part;
    while (true) {
      const chunk = fromBase64(part.data);
      bytes.set(chunk, part.offset);
      const next = part.offset + chunk.length;
      if (next >= bytes.length) return bytes;
      if (chunk.length === 0) throw `cannot read \`${path}\`: it ended before its size`;
      part = await call("read_file", { path, offset: next, version });
    }
  }

  const SeekMode = Object.freeze({ Start: 0, Current: 1, End: 2 });

  class FileHandle extends Resource {
    // Fills `buffer` (a Uint8Array) from the current position; the number of bytes read, or
    // null at the end of the file.
    async read(buffer) {
      const bytes = await call("read", { rid: this.rid, len: buffer.byteLength });
      if (bytes.length === 0 && buffer.byteLength !== 0) return null;
      buffer.set(bytes);
      return bytes.length;
    }
    write(data) {
      return call("write", { rid: this.rid, data: byteArray(data) });
    }
    seek(offset, whence = SeekMode.Start) {
      return call("seek", { rid: this.rid, offset, whence });
    }
    stat() {
      return call("fstat", { rid: this.rid });
    }
    truncate(len = 0) {
      return call("ftruncate", { rid: this.rid, len });
    }
  }

  // {read, write, append, truncate, create, createNew}; the default is read-only.
  const openOptions = (options = {}) => ({
    read: options.read ?? !(options.write || options.append),
    write: !!options.write,
    append: !!options.append,
    truncate: !!options.truncate,
    create: !!options.create,
    createNew: !!options.createNew,
  });

  async function readTextFileLines(path) {
    const rid = await call("read_text_file_lines", { path });
    const lines = new Resource(rid);
    return {
      async next() {
        const line = await call("read_text_file_lines_next", { rid });
        if (line === null) {
          await lines.close().catch(() => {});
          return { done: true, value: undefined };
        }
        return { done: false, value: line };
      },
      async return() {
        await lines.close().catch(() => {});
        return { done: true, value: undefined };
      },
      [Symbol.asyncIterator]() {
        return this;
      },
    };
  }

  // `handler` gets the change events; the result stops watching (it closes the watch resource).
  async function watch(paths, handler, options = {}) {
    const id = callback(handler);
    let rid;
    try {
      rid = await call("watch", {
        paths: Array.isArray(paths) ? paths : [paths],
        options: { recursive: !!options.recursive, delayMs: options.delayMs ?? 2000 },
        onEvent: id,
      });
    } catch (error) {
      unregisterCallback(id);
      throw error;
    }
    return () => {
      unregisterCallback(id);
      return invoke("plugin:resources|close", { rid });
    };
  }

  const fs = Object.freeze({
    SeekMode,
    FileHandle,
    copyFile: (fromPath, toPath) => call("copy_file", { fromPath, toPath }),
    create: async (path) => new FileHandle(await call("create", { path })),
    exists: (path) => call("exists", { path }),
    lstat: (path) => call("lstat", { path }),
    mkdir: (path, options = {}) => call("mkdir", { path, options: { recursive: !!options.recursive } }),
    open: async (path, options) => new FileHandle(await call("open", { path, options: openOptions(options) })),
    readDir: (path) => call("read_dir", { path }),
    readFile,
    readTextFile: (path) => call("read_text_file", { path }),
    readTextFileLines,
    remove: (path, options = {}) => call("remove", { path, options: { recursive: !!options.recursive } }),
    rename: (oldPath, newPath) => call("rename", { oldPath, newPath }),
    size: (path) => call("size", { path }),
    stat: (path) => call("stat", { path }),
    truncate: (path, len = 0) => call("truncate", { path, len }),
    watch,
    writeFile: (path, data, options = {}) =>
      call("write_file", { path, data: byteArray(data), options: { append: !!options.append, create: options.create ?? true } }),
    writeTextFile: (path, contents, options = {}) =>
      call("write_text_file", { path, contents: String(contents), options: { append: !!options.append } }),
    // Closes a FileHandle or another resource by its id.
    close: (resource) => invoke("plugin:resources|close", { rid: typeof resource === "number" ? resource : resource.rid }),
  });

  Object.defineProperty(api, "fs", { value: fs, writable: false, enumerable: false, configurable: false });
})();
