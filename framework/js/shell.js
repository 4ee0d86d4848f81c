// Page API of the shell plugin: __BRENVO__.shell.
(() => {
  "use strict";
  const api = window.__BRENVO__;
  const internals = window.__BRENVO_INTERNALS__;
  if (api === null || typeof api !== "object" || Object.prototype.hasOwnProperty.call(api, "shell")) return;
  if (internals === undefined) return;
  const invoke = api.core.invoke;
  const { callback, unregisterCallback } = internals;
  const call = (command, args) => invoke(`plugin:shell|${command}`, args);

  const bytesOrText = (data) =>
    typeof data === "string" ? data : Array.from(data instanceof ArrayBuffer ? new Uint8Array(data) : data);

  class Child {
    #pid;
    constructor(pid) {
      this.#pid = pid;
    }
    get pid() {
      return this.#pid;
    }
    write(data) {
      return call("stdin_write", { pid: this.#pid, buffer: bytesOrText(data) });
    }
    kill() {
      return call("kill", { pid: this.#pid });
    }
  }

  // A program with its arguments; options: {cwd, env, encoding}.
  class Command {
    #program;
    #args;
    #options;
    constructor(program, args = [], options = {}) {
      this.#program = program;
      this.#args = typeof args === "string" ? [args] : [...args];
      this.#options = { ...options };
    }
    static create(program, args, options) {
      return new Command(program, args, options);
    }
    #request() {
      return { program: this.#program, args: this.#args, options: this.#options };
    }
    // Runs to the end; the reply is {code, signal, stdout, stderr}.
    execute() {
      return call("execute", this.#request());
    }
    // Starts the program; `onEvent` gets {event: "Stdout" | "Stderr" | "Error" | "Terminated",
    // payload} until "Terminated".
    async spawn(onEvent = () => {}) {
      let id = 0;
      id = callback((message) => {
        if (message && message.event === "Terminated") unregisterCallback(id);
        onEvent(message);
      });
      try {
        return new Child(await call("spawn", { ...this.#request(), onEvent: id }));
      } catch (error) {
        unregisterCallback(id);
        throw error;
      }
    }
  }

  const shell = Object.freeze({
    // Opens a URL (http:, https:, mailto:, tel:) or a file with the system's default handler.
    open: (path) => call("open", { path }),
    Command,
    Child,
  });

  Object.defineProperty(api, "shell", { value: shell, writable: false, enumerable: false, configurable: false });
})();
